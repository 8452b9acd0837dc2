#pragma once
// CharacterControl: a plain first-person walker (a test rig, a cutscene
// stand-in): mouse look with the pitch held within 70 degrees, WASD or the
// stick to walk, Left Shift to go 1.4 times faster, gravity from the mover.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/character_motion.h"

class CharacterControl : public engine::Behaviour {
 public:
  float speed = 6.0f;      // units/s
  float xRotation = 0.0f;  // accumulated pitch input, degrees (may pass the clamp)
  engine::Handle<engine::Object> cam;  // the child "Camera"

  static constexpr float kPitchLimit = 70.0f;  // degrees
  static constexpr float kRunFactor = 1.4f;

  void onCreate() override;
  void update() override;

 private:
  engine::Handle<engine::CharacterMotion> motion_;
};

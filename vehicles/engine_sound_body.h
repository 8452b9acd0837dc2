#pragma once
// EngineSound_Cars and EngineSound_Moto: an engine loop whose pitch is the
// vehicle body's speed divided by `multiplier` (units per second per unit of
// pitch), for vehicles without a band table of their own: other cars
// (EngineSound_Cars, which takes the source and body of its own object) and
// the motorbike (EngineSound_Moto, both references from scene data).
//
// A divisor of 0 or less (or not finite) gives no pitch at all: the source
// keeps the pitch it has, and one warning names the object.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace engine {
class AudioSource;
class RigidBody;
}  // namespace engine

// The pitch for a body speed (units/s) and a divisor; false when the
// divisor cannot give one.
bool engineSoundPitch(float speed, float multiplier, float& pitch);

class EngineSound_Cars : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::Handle<engine::AudioSource> engineSound;    // the engine loop; this object's when unset
  engine::Handle<engine::RigidBody> engineRigidbody;  // the body; this object's when unset
  float multiplier = 20.0f;                           // units/s per unit of pitch, > 0

  void onStart() override;
  void update() override;

 private:
  bool warned_ = false;
};

class EngineSound_Moto : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::Handle<engine::AudioSource> engineSound;    // the engine loop
  engine::Handle<engine::RigidBody> engineRigidbody;  // the motorbike's body
  float multiplier = 20.0f;                           // units/s per unit of pitch, > 0

  void update() override;

 private:
  bool warned_ = false;
};

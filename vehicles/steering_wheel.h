#pragma once
// SteeringWheel: turns a steering wheel model in a car's cabin while a
// steering button is held. Every wheel of the scene follows the one shared
// value SteeringWheel.steer (1 while "RightArrow" is held, -1 "LeftArrow").
//
// Every frame (dt in s): held right and not yet past -40 degrees, the angle
// goes -400 x dt; held left and not past 40, +400 x dt; released, it eases
// back toward 0 by the factor 400 x dt (clamped to 1: at any frame rate under
// 400 frames a second it is back in one frame). The limit is tested before
// the step, so the angle passes +-40 by at most one frame's step. The wheel's
// local rotation is that angle about its local z axis (the column's axis:
// hang the wheel under a tilted column object).
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class SteeringWheel : public engine::Behaviour {
 public:
  // --- run-time state ---
  float steer_angle = 0.0f;  // degrees about the local z axis; negative turns right

  // --- shared state ---
  ENGINE_SHARED(SteeringWheel, int, steer, 0);  // 1 RightArrow held, -1 LeftArrow held, 0 neither

  static constexpr float kRate = 400.0f;   // degrees per second while held
  static constexpr float kLimit = 40.0f;   // degrees, tested before each step

  void onStart() override;
  void update() override;

  // One frame of the wheel's angle (the rule above).
  static float step(float angle, int steer, float dt);
};

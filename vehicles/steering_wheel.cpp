/*
 * Each frame turns the shared steer value into a new angle, then writes it as the model's local
 * rotation.
 */
#include "vehicles/steering_wheel.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"

ENGINE_REGISTER(SteeringWheel) { t.field("steer_angle", &SteeringWheel::steer_angle); }

float SteeringWheel::step(float angle, int steer, float dt) {
  if (steer == 1 && angle > -kLimit) angle += -kRate * dt;
  if (steer == -1 && angle < kLimit) angle += kRate * dt;
  // At 0.001 s per frame the factor is 0.4, so 40 degrees eases to 24.
  if (steer == 0) angle += (0.0f - angle) * std::clamp(kRate * dt, 0.0f, 1.0f);
  return angle;
}

void SteeringWheel::onStart() { steer_angle = 0.0f; }

void SteeringWheel::update() {
  steer_angle = step(steer_angle, steer, time().deltaTime);
  object().setLocalEulerAngles(engine::Vec3(0.0f, 0.0f, steer_angle));
}

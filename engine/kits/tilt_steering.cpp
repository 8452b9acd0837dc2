/*
 * Reduces a gravity reading to a sideways steering value: tiltSideways fades it and applies the
 * dead zone, and TiltSteering moves its stored value part of the way there on each update.
 */
#include "engine/kits/tilt_steering.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"

namespace engine::kits {

float tiltDeadZone(float g, float dead_zone) {
  // The negated test makes a NaN dead zone return g as well.
  if (!(dead_zone > 0.0f)) return g;
  const float a = std::abs(g);
  if (a <= dead_zone) return 0.0f;
  // Slope 2 from (dead_zone, 0) meets the identity at 2 x dead_zone.
  const float out = a >= 2.0f * dead_zone ? a : 2.0f * (a - dead_zone);
  return std::copysign(out, g);
}

float tiltSideways(Vec3 gravity, const TiltTuning& t) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) return 0.0f;
  const float in_plane = std::hypot(gravity.x, gravity.y);
  if (in_plane <= t.flat_zero || in_plane < 1e-6f) return 0.0f;
  const float span = t.flat_full - t.flat_zero;
  // With flat_zero 0.2 and flat_full 0.4, 0.3 g in plane gives half weight; a span of 0 makes it a
  // hard step.
  const float fade = span > 0.0f ? std::clamp((in_plane - t.flat_zero) / span, 0.0f, 1.0f) : 1.0f;
  const float sideways = std::clamp(gravity.x, -1.0f, 1.0f) * fade;
  return tiltDeadZone(sideways, t.dead_zone);
}

float TiltSteering::update(Vec3 gravity, float dt) {
  const float target = tiltSideways(gravity, tuning);
  // A dt of 0 gives share 0 and holds the value; rate 14 with dt 0.05 gives 1 - e^-0.7, about 0.5.
  const float share = dt > 0.0f && std::isfinite(dt) ? 1.0f - std::exp(-std::max(0.0f, tuning.smoothing_rate) * dt)
                                                     : 0.0f;
  value_ += (target - value_) * share;
  return value_;
}

float TiltSteering::update(const Input& input, float dt) { return update(input.acceleration(), dt); }

}  // namespace engine::kits

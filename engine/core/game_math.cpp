/*
 * Stateless blends and angle measurements built on GLM. The angle blend steps along deltaAngle,
 * and signedAngle takes its size from angleBetween and adds only a sign. Directions shorter than
 * 1e-6 get a fixed answer before any division by length.
 */
#include "engine/core/game_math.h"

#include <cmath>

namespace engine {

float lerpClamped(float a, float b, float t) { return a + (b - a) * glm::clamp(t, 0.0f, 1.0f); }

Vec3 lerpClamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * glm::clamp(t, 0.0f, 1.0f); }

float deltaAngle(float a, float b) {
  // fmod leaves a value strictly between -360 and 360, so one correction is enough: 350 to 10
  // gives -340, then 20.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * glm::clamp(t, 0.0f, 1.0f); }

Quat slerpClamped(const Quat& a, const Quat& b, float t) {
  return glm::normalize(glm::slerp(a, b, glm::clamp(t, 0.0f, 1.0f)));
}

Quat nlerpClamped(const Quat& a, const Quat& b, float t) {
  t = glm::clamp(t, 0.0f, 1.0f);
  const Quat target = glm::dot(a, b) < 0.0f ? -b : b;  // the shorter way round
  return glm::normalize(Quat(a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                             a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-6f || lt < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = from / lf, d = to / lt;
  const float c = glm::dot(f, d);
  // Near a half turn both 1 + c and the cross product vanish, leaving nothing to normalise.
  if (c < -0.999999f) {
    Vec3 axis = glm::cross(kRight, f);
    // f lies along kRight, so another reference is needed.
    if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, f);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vec3 axis = glm::cross(f, d);
  // (1 + cos, sin * axis) is parallel to the half-angle quaternion, so normalising replaces any
  // trigonometry.
  return glm::normalize(Quat(1.0f + c, axis.x, axis.y, axis.z));
}

float angleBetween(const Vec3& a, const Vec3& b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-6f || lb < 1e-6f) return 0.0f;
  // Rounding can push the quotient just past 1, where acos returns NaN.
  return glm::degrees(std::acos(glm::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  const float unsigned_angle = angleBetween(from, to);
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -unsigned_angle : unsigned_angle;
}

}  // namespace engine

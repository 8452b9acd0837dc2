/*
 * Converts between Euler angles and quaternions and builds a rotation from a direction, with a
 * fallback for each case that has no single answer.
 */
#include "engine/core/math.h"

#include <cmath>

namespace engine {

Quat eulerDegrees(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

Vec3 toEulerDegrees(const Quat& q) {
  // Inverse of eulerDegrees (Y * X * Z order).
  const Mat4 m = glm::mat4_cast(q);
  const float sx = -m[2][1];
  float x, y, z;
  if (std::abs(sx) < 0.9999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near straight up or down yaw and roll turn about the same axis, so roll becomes 0 and yaw
    // takes both: pitch 90, yaw 30, roll 10 comes back as 90, 20, 0.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return glm::degrees(Vec3{x, y, z});
}

Quat lookRotation(const Vec3& forward, const Vec3& up, const Quat& keep) {
  const float len = glm::length(forward);
  if (!(len >= 1e-6f) || !std::isfinite(len)) return keep;  // NaN fails the first test
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3{0, 0, -1}, f);
  // Reached when both up and forward lie along Z.
  if (glm::length(r) < 1e-6f) r = kRight;
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::quat_cast(m);
}

}  // namespace engine

#pragma once
// Maths types of the engine: GLM, right-handed, Y up, -Z forward is NOT used:
// like most game engines we call +Z "forward", +X "right" and +Y "up".
// Angles in scene data are Euler degrees (pitch X, yaw Y, roll Z, applied Y, X, Z).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA colour, components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  Vec4 vec() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

// An axis-aligned box (a mesh's in its own axes, a collider's in the world's).
struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  float radius() const { return glm::length(max - min) * 0.5f; }
  bool contains(const Vec3& p) const {
    return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max));
  }
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};

// Euler degrees (x pitch, y yaw, z roll) to a rotation: yaw, then pitch, then roll.
Quat eulerDegrees(const Vec3& degrees);
Vec3 toEulerDegrees(const Quat& q);
// Rotation that looks along `forward` with `up` as the up hint (any up that
// is parallel to forward is replaced by another axis). A forward of no length
// (under 1e-6) or not finite has no direction: `keep` is returned, so pass
// the current rotation to keep it.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp, const Quat& keep = Quat(1, 0, 0, 0));

}  // namespace engine

#pragma once
// Interpolation and angle helpers as game code writes them. Every factor is
// clamped to 0..1, so a rate x dt that overshoots lands on the target
// instead of passing it; angles are in degrees.
#include "engine/core/math.h"

namespace engine {

float lerpClamped(float a, float b, float t);
Vec3 lerpClamped(const Vec3& a, const Vec3& b, float t);
// Signed difference b - a along the shorter arc, -180..180.
float deltaAngle(float a, float b);
// a plus part t of the shorter arc towards b.
float lerpAngle(float a, float b, float t);
// Spherical and normalised linear interpolation of rotations.
Quat slerpClamped(const Quat& a, const Quat& b, float t);
Quat nlerpClamped(const Quat& a, const Quat& b, float t);
// The shortest rotation taking direction `from` onto direction `to` (any
// lengths). Opposite directions give a half turn about a perpendicular axis;
// a zero direction gives no rotation.
Quat fromToRotation(const Vec3& from, const Vec3& to);
// Between two directions, 0..180 (0 when either has no length).
float angleBetween(const Vec3& a, const Vec3& b);
// From `from` to `to` about `axis`, -180..180.
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

}  // namespace engine

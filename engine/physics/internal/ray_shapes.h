#pragma once
// Exact ray tests against Bullet shapes. Bullet's own test for convex shapes
// iterates to a tolerance that grows with the shape's size (centimetres on a
// 100-unit ground box), too coarse for suspension and ground probes; boxes,
// spheres and capsules are solved in closed form here, meshes and hulls go to
// Bullet (whose triangle test is exact).
#include <btBulletCollisionCommon.h>

namespace engine::detail {

struct RayShapeHit {
  float fraction = 1.0f;  // along from..to
  btVector3 normal{0, 0, 0};  // world, unit
  int part = -1;              // mesh part, or -1
  int index = -1;             // compound child, or mesh triangle
};

// Nearest hit of the segment from..to (world) with `shape` at `pose` whose
// fraction is below `max_fraction`. Rays that start inside a convex shape do
// not hit it; mesh triangles are hit from their front only.
bool rayShape(const btCollisionObject* object, const btCollisionShape* shape,
              const btTransform& pose, const btVector3& from, const btVector3& to,
              float max_fraction, RayShapeHit& hit);

}  // namespace engine::detail

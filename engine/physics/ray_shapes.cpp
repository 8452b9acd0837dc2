/*
 * Casts a ray against one shape at a given pose and gives the nearest hit as a fraction of the way
 * between two world points. rayShape moves the ray into the shape's frame, solves boxes, spheres
 * and capsules directly, calls itself for the children of a compound and leaves other shapes to
 * Bullet. The ray direction is never normalized, so fractions from different children can be
 * compared as they are. Normals are turned back to world space before they are returned.
 */
#include "engine/physics/internal/ray_shapes.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// rayBox compares this with a single direction component, but the sphere and capsule tests compare
// it with a squared length, where it means a length of 1e-6.
constexpr float kParallel = 1e-12f;

// Slab test in the box's frame; o, d local, t in fractions of d.
bool rayBox(const btVector3& half, const btVector3& o, const btVector3& d, float max_t, float& t,
            btVector3& n) {
  // enter is the latest entry into a slab and leave the earliest exit, so the box is hit only
  // while enter <= leave. With half extent 1, origin -3 and direction 4 on x, enter is (-1 + 3) /
  // 4 = 0.5 and the normal is -x.
  float enter = -1e30f, leave = 1e30f;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    // Dividing by so small a component would blow up. The ray runs along this slab, so the origin
    // alone decides whether it is within it.
    if (std::abs(d[i]) < kParallel) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    float t0 = (-half[i] - o[i]) / d[i];
    float t1 = (half[i] - o[i]) / d[i];
    float s = -1.0f;  // entering through the -half face
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1.0f;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (axis < 0 || enter < 0 || enter >= max_t) return false;  // inside, behind or too far
  t = enter;
  n = btVector3(0, 0, 0);
  n[axis] = sign;
  return true;
}

bool raySphere(const btVector3& c, float r, const btVector3& o, const btVector3& d, float max_t,
               float& t, btVector3& n) {
  const btVector3 m = o - c;
  const float cc = m.dot(m) - r * r;
  if (cc <= 0) return false;  // starts inside
  const float a = d.dot(d);
  const float b = m.dot(d);
  // From outside the sphere, only a ray heading towards the centre can hit, which is when b is
  // negative.
  if (b >= 0 || a < kParallel) return false;
  const float disc = b * b - a * cc;
  if (disc < 0) return false;
  // The smaller root is the entry point. For radius 1, a centre 5 ahead and a direction of length
  // 10: a = 100, b = -50, cc = 24, disc = 100, so hit = (50 - 10) / 100 = 0.4, or 4 units.
  const float hit = (-b - std::sqrt(disc)) / a;
  if (hit < 0 || hit >= max_t) return false;
  t = hit;
  n = (m + d * hit).normalized();
  return true;
}

// Capsule along local axis `up` (0, 1, 2) with cylinder half height h.
bool rayCapsule(int up, float r, float h, const btVector3& o, const btVector3& d, float max_t,
                float& t, btVector3& n) {
  btVector3 axis(0, 0, 0);
  axis[up] = 1;
  // Starting inside: distance to the core segment below the radius.
  const float along = std::clamp(float(o[up]), -h, h);
  if ((o - axis * along).length2() <= r * r) return false;
  bool found = false;
  float best = max_t;
  btVector3 best_n;
  // Side of the cylinder.
  const btVector3 o2 = o - axis * o[up];
  // Removing the axis component reduces the cylinder to a circle. A ray along the axis leaves a
  // near zero and can only hit a cap.
  const btVector3 d2 = d - axis * d[up];
  const float a = d2.dot(d2);
  if (a > kParallel) {
    const float b = o2.dot(d2);
    const float c = o2.dot(o2) - r * r;
    const float disc = b * b - a * c;
    if (disc >= 0) {
      const float hit = (-b - std::sqrt(disc)) / a;
      const float y = o[up] + d[up] * hit;
      if (hit >= 0 && hit < best && y >= -h && y <= h) {
        best = hit;
        best_n = (o2 + d2 * hit).normalized();
        found = true;
      }
    }
  }
  // The two caps.
  for (float s : {-1.0f, 1.0f}) {
    float hit;
    btVector3 cap_n;
    if (raySphere(axis * (s * h), r, o, d, best, hit, cap_n)) {
      const float y = o[up] + d[up] * hit;
      // Only the outer half of each cap sphere is capsule surface. The small slack keeps a hit on
      // the seam from being rejected by both the side test and the cap test.
      if (s * y >= h - 1e-6f) {
        best = hit;
        best_n = cap_n;
        found = true;
      }
    }
  }
  if (!found) return false;
  t = best;
  n = best_n;
  return true;
}

// Bullet's test, for meshes and hulls.
struct BulletRay : btCollisionWorld::ClosestRayResultCallback {
  BulletRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
              btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  // The base class does not keep the triangle. Bullet passes on only hits no farther than the
  // closest so far, so overwriting leaves the nearest one's indices.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world_normal) override {
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, world_normal);
  }
  int part = -1, index = -1;
};

}  // namespace

// hit is written only when the result is true. max_fraction is exclusive, so a hit exactly at the
// limit is rejected.
bool rayShape(const btCollisionObject* object, const btCollisionShape* shape,
              const btTransform& pose, const btVector3& from, const btVector3& to,
              float max_fraction, RayShapeHit& hit) {
  const btTransform inv = pose.inverse();
  const btVector3 o = inv * from;
  const btVector3 d = inv.getBasis() * (to - from);
  float t = 0;
  btVector3 n;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto* box = static_cast<const btBoxShape*>(shape);
      if (!rayBox(box->getHalfExtentsWithMargin(), o, d, max_fraction, t, n)) return false;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const auto* sphere = static_cast<const btSphereShape*>(shape);
      if (!raySphere(btVector3(0, 0, 0), sphere->getRadius(), o, d, max_fraction, t, n))
        return false;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      if (!rayCapsule(cap->getUpAxis(), cap->getRadius(), cap->getHalfHeight(), o, d, max_fraction,
                      t, n))
        return false;
      break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      bool found = false;
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        RayShapeHit child;
        // Each hit shortens the limit for the children after it, so the nearest wins and a tie
        // keeps the earlier child.
        const float limit = found ? hit.fraction : max_fraction;
        if (rayShape(object, compound->getChildShape(i), pose * compound->getChildTransform(i),
                     from, to, limit, child)) {
          hit = child;
          if (hit.part < 0) hit.index = i;  // a mesh child keeps its triangle
          found = true;
        }
      }
      return found;
    }
    default: {
      BulletRay cb(from, to);
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to),
                                      const_cast<btCollisionObject*>(object), shape, pose, cb);
      if (!cb.hasHit() || cb.m_closestHitFraction >= max_fraction) return false;
      if (cb.m_closestHitFraction <= 0 && !shape->isConcave()) return false;  // from inside
      hit.fraction = cb.m_closestHitFraction;
      hit.normal = cb.m_hitNormalWorld.length2() > 0 ? cb.m_hitNormalWorld.normalized() : btVector3(0, 0, 0);
      // For a concave shape part is never negative, because the compound case reads a negative
      // part as "not a mesh" and would replace the triangle index with the child's.
      hit.part = shape->isConcave() ? std::max(0, cb.part) : -1;
      hit.index = shape->isConcave() ? cb.index : -1;
      return true;
    }
  }
  // Only box, sphere and capsule hits get here. The local t needs no conversion, since a rigid
  // pose leaves fractions along the ray unchanged.
  hit.fraction = t;
  hit.normal = (pose.getBasis() * n).normalized();
  hit.part = -1;
  hit.index = -1;
  return true;
}

}  // namespace engine::detail

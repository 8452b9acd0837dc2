// Bullet hooks: the pair filter and continuous collision for compound bodies.
#include <algorithm>

#include "engine/physics/internal/world_impl.h"
#include "engine/physics/layers.h"

namespace engine {
namespace detail {

bool PairFilter::pairAllowed(const btCollisionObject* a, const btCollisionObject* b) {
  const auto* ia = static_cast<const ObjectInfo*>(a->getUserPointer());
  const auto* ib = static_cast<const ObjectInfo*>(b->getUserPointer());
  if (!ia || !ib) return true;  // a query's own probe
  if (ia->body && ia->body == ib->body) return false;  // a body never meets itself
  if (!ia->body && !ib->body) return false;            // static never meets static
  if (ia->trigger || ib->trigger) return true;         // one side has a body
  const bool dyn_a = ia->body && !ia->body->kinematic;
  const bool dyn_b = ib->body && !ib->body->kinematic;
  return dyn_a || dyn_b;  // kinematic against kinematic or static: nothing to solve
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  return pairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                     static_cast<const btCollisionObject*>(p1->m_clientObject));
}

void DynamicsWorld::integrateTransforms(btScalar dt) {
  btTransform predicted;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    body->setHitFraction(1.0f);
    if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
    body->predictIntegratedTransform(dt, predicted);
    const btScalar moved2 = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
    if (clampMotion && body->getCcdSquareMotionThreshold() != 0 &&
        body->getCcdSquareMotionThreshold() < moved2)
      clampMotion(body, predicted);
    body->proceedToTransform(predicted);
  }
}

namespace {

// Nearest solid a body's swept shape would run into.
struct CcdCallback : btCollisionWorld::ClosestConvexResultCallback {
  CcdCallback(btRigidBody* me, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), me_(me), motion_(to - from) {
    m_collisionFilterGroup = me->getBroadphaseHandle()->m_collisionFilterGroup;
    m_collisionFilterMask = me->getBroadphaseHandle()->m_collisionFilterMask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == me_ || !other->hasContactResponse()) return false;
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
        !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
      return false;
    return PairFilter::pairAllowed(me_, other);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    if (r.m_hitCollisionObject == me_) return 1.0f;
    btVector3 n = r.m_hitNormalLocal;
    if (!normal_in_world) n = r.m_hitCollisionObject->getWorldTransform().getBasis() * n;
    // Already moving out of it: not a hit.
    if (n.dot(motion_) >= 0) return 1.0f;
    return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
  }
  btRigidBody* me_;
  btVector3 motion_;
};

// A clamped body is left this far (units) into what it hit, so that the next
// step's contact generation sees it for sure and the solver stops it there;
// a gap, even a small one, can be wider than a small shape's contact range.
constexpr float kCcdPenetration = 0.01f;

}  // namespace
}  // namespace detail

void PhysicsWorld::Impl::clampCcdMotion(btRigidBody* body, btTransform& predicted) {
  const btTransform from = body->getWorldTransform();
  const btVector3 motion = predicted.getOrigin() - from.getOrigin();
  const float length = motion.length();
  if (length <= 0) return;

  // Sweep the biggest convex part of the body, or a sphere around its centre.
  const btConvexShape* sweep = nullptr;
  btTransform part = btTransform::getIdentity();
  if (auto* compound = dynamic_cast<btCompoundShape*>(body->getCollisionShape())) {
    float best = -1.0f;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      if (!child->isConvex()) continue;
      btVector3 lo, hi;
      child->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 e = hi - lo;
      const float v = e.x() * e.y() * e.z();
      if (v > best) {
        best = v;
        sweep = static_cast<const btConvexShape*>(child);
        part = compound->getChildTransform(i);
      }
    }
  }
  btSphereShape sphere(std::max(1e-3f, float(body->getCcdSweptSphereRadius())));
  if (!sweep) {
    sweep = &sphere;
    part = btTransform::getIdentity();
  }
  btTransform to = predicted;
  to.setBasis(predicted.getBasis());
  detail::CcdCallback cb(body, from.getOrigin(), predicted.getOrigin());
  dynamics->convexSweepTest(sweep, from * part, to * part, cb, 0.0f);
  if (!cb.hasHit() || cb.m_closestHitFraction >= 1.0f) return;
  const float depth = std::min(detail::kCcdPenetration, 0.2f * float(body->getCcdSweptSphereRadius()));
  const float f = std::min(1.0f, cb.m_closestHitFraction + depth / length);
  body->setHitFraction(cb.m_closestHitFraction);
  predicted.setOrigin(from.getOrigin() + motion * f);
  predicted.setRotation(from.getRotation().slerp(predicted.getRotation(), f));
}

}  // namespace engine

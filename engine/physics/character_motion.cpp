#include "engine/physics/character_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigid_body.h"

namespace engine {

namespace {

using detail::ObjectInfo;

// The nearest solid the capsule would touch on its way, skipping triggers,
// masked layers, the character's own colliders and surfaces it leaves.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const Object* self, uint32_t mask, const btVector3& motion)
      : self_(self), mask_(mask), motion_(motion) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(uint32_t(proxy->m_collisionFilterGroup) & mask_)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
    if (!info || info->trigger || !o->hasContactResponse()) return false;
    const Object* owner = info->body ? &info->body->rb->object()
                          : info->collider ? &info->collider->collider->object()
                                           : nullptr;
    return owner && owner != self_ && !owner->isChildOf(self_);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    const btVector3 n = normal_in_world
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion_) >= 0) return m_closestHitFraction;  // sliding off or leaving it
    m_closestHitFraction = r.m_hitFraction;
    normal = n;
    point = r.m_hitPointLocal;  // world space for sweeps
    object = r.m_hitCollisionObject;
    if (r.m_localShapeInfo) {
      part = r.m_localShapeInfo->m_shapePart;
      index = r.m_localShapeInfo->m_triangleIndex;
    } else {
      part = index = -1;
    }
    return r.m_hitFraction;
  }

  const Object* self_;
  uint32_t mask_;
  btVector3 motion_;
  btVector3 normal{0, 1, 0};
  btVector3 point{0, 0, 0};
  const btCollisionObject* object = nullptr;
  int part = -1, index = -1;
};

struct Hit {
  bool hit = false;
  float travel = 0.0f;  // units moved before stopping `skin` short of it
  Vec3 normal{0, 1, 0};
  Vec3 point{0.0f};     // world contact point
  const btCollisionObject* object = nullptr;
  int part = -1, index = -1;
};

}  // namespace

// Everything a move needs from the physics world, and the sliding itself.
struct CharacterMotionStep {
  PhysicsWorld::Impl& impl;
  const CharacterMotion& c;
  btCapsuleShape shape;
  float walkable_cos;
  uint32_t flags = 0;

  CharacterMotionStep(PhysicsWorld::Impl& i, const CharacterMotion& cm)
      : impl(i),
        c(cm),
        shape(std::max(0.01f, cm.radius),
              std::max(0.0f, cm.height - 2.0f * std::max(0.01f, cm.radius))),
        walkable_cos(std::cos(glm::radians(std::clamp(cm.slope_limit, 0.0f, 89.0f)))) {}

  Hit sweep(const Vec3& from, const Vec3& d) {
    Hit h;
    const float len = glm::length(d);
    if (len < 1e-6f) return h;
    const btVector3 motion = detail::bt(d);
    SweepCallback cb(&c.object(), c.mask.value, motion);
    const btTransform a(btQuaternion::getIdentity(), detail::bt(from));
    const btTransform b(btQuaternion::getIdentity(), detail::bt(from + d));
    impl.dynamics->convexSweepTest(&shape, a, b, cb, 0.0f);
    if (!cb.object) {
      h.travel = len;
      return h;
    }
    h.hit = true;
    h.travel = std::max(0.0f, float(cb.m_closestHitFraction) * len - c.skin_width);
    h.normal = glm::normalize(detail::gl(cb.normal));
    h.point = detail::gl(cb.point);
    h.object = cb.object;
    h.part = cb.part;
    h.index = cb.index;
    return h;
  }

  bool walkable(const Vec3& n) const { return n.y >= walkable_cos; }

  // Whether the capsule, its centre at `p`, can stand where `h` touched it.
  // The rounded bottom meets a kerb's edge with a slanted normal; the top
  // of the kerb just past the edge is what it stands on, so a short ray
  // down there tells an edge (flat behind it) from a steep slope. An edge
  // whose top is above `max_top` (world y) is too high to step onto.
  bool standsOn(const Vec3& p, const Hit& h, float max_top) {
    if (walkable(h.normal)) return true;
    const float r = std::max(0.01f, c.radius);
    const float bottom_centre = p.y - std::max(0.0f, c.height * 0.5f - r);
    if (h.point.y > bottom_centre) return false;  // the side of the capsule: a wall
    Vec3 inward(h.point.x - p.x, 0.0f, h.point.z - p.z);
    if (glm::length(inward) < 1e-4f) return false;
    inward = glm::normalize(inward) * 0.02f;
    RaycastHit ray;
    detail::QueryFilter f;
    f.mask = c.mask.value;
    f.triggers = false;
    const Vec3 from = h.point + inward + Vec3(0.0f, 0.05f, 0.0f);
    if (!impl.castRay(from, from - Vec3(0.0f, 0.1f, 0.0f), f, ray)) return false;
    return walkable(ray.normal) && ray.point.y <= max_top;
  }

  // Moves the capsule centre `p` by `d`, sliding along what it meets: along
  // walkable ground, across walls and steep slopes only sideways (never up
  // them), along ceilings. Up to four bends.
  void slide(Vec3& p, Vec3 d) {
    for (int i = 0; i < 4 && glm::length(d) > 1e-5f; ++i) {
      const Hit h = sweep(p, d);
      const float len = glm::length(d);
      const Vec3 dir = d / len;
      p += dir * h.travel;
      if (!h.hit) return;
      Vec3 rest = dir * (len - h.travel);
      Vec3 n = h.normal;
      if (n.y < -0.3f) {
        flags |= CharacterMotion::kAbove;
      } else if (!walkable(n)) {
        flags |= CharacterMotion::kSides;
        // A wall stops the part of the walk that goes into it, and never
        // turns it into a climb.
        const Vec3 flat(n.x, 0.0f, n.z);
        if (glm::length(flat) > 1e-4f) n = glm::normalize(flat);
      }
      rest -= n * std::min(0.0f, glm::dot(rest, n));
      d = rest;
    }
  }
};

uint32_t CharacterMotion::move(const Vec3& velocity, float dt) {
  velocity_ = Vec3(0.0f);
  if (!(dt > 0)) return flags_;
  PhysicsWorld* physics = world().system<PhysicsWorld>();
  if (!physics) return flags_;
  PhysicsWorld::Impl& impl = physics->impl();
  impl.ensureSynced();
  CharacterMotionStep m(impl, *this);

  const bool was_grounded = flags_ & kGrounded;
  const float g = physics->gravity().y * gravity_scale;  // units/s^2, negative down
  if (velocity.y > 0)
    vertical_speed_ = velocity.y;  // take off
  else if (was_grounded)
    vertical_speed_ = 0.0f;
  vertical_speed_ += g * dt;

  Object& o = object();
  const Vec3 start = o.position() + center;
  const Vec3 walk(velocity.x * dt, 0.0f, velocity.z * dt);

  // 1. Walk at the height we stand at.
  Vec3 p = start;
  m.slide(p, walk);
  uint32_t walk_flags = m.flags;

  // 2. Blocked on the ground: try again lifted by the step height, and keep
  //    it if it got further and comes down on walkable ground no higher than
  //    a step (a kerb; a wall or a steep slope stay where they were).
  const auto flat = [](const Vec3& v) { return glm::length(Vec3(v.x, 0.0f, v.z)); };
  if (was_grounded && (walk_flags & kSides) && step_height > 0 && velocity.y <= 0) {
    CharacterMotionStep up(impl, *this);
    Vec3 q = start;
    q.y += up.sweep(q, {0.0f, step_height, 0.0f}).travel;
    up.slide(q, walk);
    const float lifted = q.y - start.y;
    const Hit down = up.sweep(q, {0.0f, -(lifted + skin_width), 0.0f});
    if (down.hit && flat(q - start) > flat(p - start) + 1e-4f &&
        up.standsOn(q - Vec3(0.0f, down.travel, 0.0f), down,
                    start.y - height * 0.5f + step_height + skin_width)) {
      q.y -= down.travel;
      p = q;
      walk_flags = up.flags | (q.y > start.y + skin_width ? uint32_t(kStepped) : 0u);
    }
  }

  // 3. Fall, rise, or stay on the ground: on the ground a probe of one step
  //    height keeps it there walking down kerbs and slopes.
  m.flags = walk_flags;
  const float rise = vertical_speed_ * dt;
  ground_ = nullptr;
  bool grounded = false;
  if (rise > 0) {
    const Hit h = m.sweep(p, {0.0f, rise, 0.0f});
    p.y += h.travel;
    if (h.hit) {
      m.flags |= kAbove;
      vertical_speed_ = 0.0f;
    }
  } else {
    const float snap = was_grounded ? step_height + skin_width : 0.0f;
    Vec3 d(0.0f, rise - snap, 0.0f);
    Vec3 q = p;
    for (int i = 0; i < 3 && glm::length(d) > 1e-6f; ++i) {
      const Hit h = m.sweep(q, d);
      const float len = glm::length(d);
      q += d / len * h.travel;
      if (!h.hit) break;
      if (m.standsOn(q, h, q.y - height * 0.5f + step_height)) {
        grounded = true;
        ground_normal_ = m.walkable(h.normal) ? h.normal : kUp;
        detail::ColliderSlot* s = impl.slotOf(h.object, h.part, h.index);
        ground_ = s ? s->collider : nullptr;
        break;
      }
      // Too steep to stand on: slide down along it.
      m.flags |= kSides;
      Vec3 rest = d / len * (len - h.travel);
      d = rest - h.normal * std::min(0.0f, glm::dot(rest, h.normal));
    }
    if (grounded) {
      p = q;
      vertical_speed_ = 0.0f;
    } else if (was_grounded) {
      // Walked off an edge higher than a step: only gravity's share of the
      // probe, not the snap.
      const Hit h = m.sweep(p, {0.0f, rise, 0.0f});
      p.y -= h.travel;
    } else {
      p = q;
    }
  }
  if (!grounded) ground_normal_ = kUp;

  o.setPosition(p - center);
  velocity_ = (p - start) / dt;
  flags_ = (m.flags & ~uint32_t(kGrounded)) | (grounded ? uint32_t(kGrounded) : 0u);
  return flags_;
}

ENGINE_REGISTER(CharacterMotion) {
  t.field("radius", &CharacterMotion::radius);
  t.field("height", &CharacterMotion::height);
  t.field("center", &CharacterMotion::center);
  t.field("step_height", &CharacterMotion::step_height);
  t.field("slope_limit", &CharacterMotion::slope_limit);
  t.field("skin_width", &CharacterMotion::skin_width);
  t.field("gravity_scale", &CharacterMotion::gravity_scale);
  t.field("mask", &CharacterMotion::mask);
}

}  // namespace engine

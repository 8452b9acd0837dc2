// Ray casts, line casts and overlaps, and the Physics facade.
#include "engine/physics/queries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/internal/ray_shapes.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::ColliderSlot;
using detail::ObjectInfo;
using detail::QueryFilter;

Object* RaycastHit::object() const { return collider ? collider->gameObject() : nullptr; }

namespace {

// Used by queries that pass QueryTriggers::UseGlobal. It belongs to the whole process, not to one
// world.
bool globalHitTriggers = true;

// Coarse test on a broadphase proxy: layer bits, triggers, an ignored body.
bool proxyPasses(const btBroadphaseProxy* proxy, const QueryFilter& f) {
  const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const auto* info = static_cast<const ObjectInfo*>(obj->getUserPointer());
  // Objects without an ObjectInfo cannot be traced back to a collider, so queries skip them.
  if (!info) return false;
  if (info->trigger && !f.triggers) return false;
  if (f.ignore_body && info->body == f.ignore_body) return false;
  // The group is one layer bit: layer 3 gives 8, which passes a mask of 10 (layers 1 and 3) but
  // not one of 4.
  return (uint32_t(proxy->m_collisionFilterGroup) & f.mask) != 0;
}

// The exact test on the collider's own layer, needed because a body's colliders share one proxy
// yet may sit on different layers. The & 31 keeps the shift within 32 bits.
bool layerPasses(const ColliderSlot* s, const QueryFilter& f) {
  return s && ((f.mask >> (s->collider->object().layer() & 31)) & 1u);
}

bool isMeshSlot(const ColliderSlot* s) { return s->desc.kind == detail::ShapeDesc::Kind::Mesh; }

// Tests the candidates the query grid finds along a segment exactly.
struct RayWalk {
  RayWalk(const PhysicsWorld::Impl& impl, const btVector3& from, const btVector3& to,
          const QueryFilter& f, std::vector<RaycastHit>* all)
      : impl_(impl), from_(from), to_(to), f_(f), all_(all) {}
  // Tests one candidate. It stores the nearest hit in `closest`, or appends to `all_` if a list
  // was given. One call gives at most one hit, even for a body with several colliders.
  bool process(const btBroadphaseProxy* proxy) {
    if (!proxyPasses(proxy, f_)) return true;
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    detail::RayShapeHit h;
    // A search for the nearest hit only looks as far as the best one so far; a search for all hits
    // looks along the whole segment.
    const float limit = all_ ? 1.0f : best_;
    if (!detail::rayShape(obj, obj->getCollisionShape(), obj->getWorldTransform(), from_, to_, limit,
                          h))
      return true;
    ColliderSlot* s = impl_.slotOf(obj, h.part, h.index);
    // Rejected before best_ is lowered, so a collider on an unwanted layer does not hide what lies
    // behind it.
    if (!layerPasses(s, f_)) return true;
    RaycastHit hit;
    hit.point = detail::gl(from_.lerp(to_, h.fraction));
    hit.normal = detail::gl(h.normal);
    // The fraction runs from 0 at the start to 1 at the end: 0.25 of a 20 unit segment is a
    // distance of 5.
    hit.distance = (to_ - from_).length() * h.fraction;
    hit.collider = s->collider;
    hit.rigidbody = s->body ? s->body->rb : nullptr;
    // For other shapes the index can be that of a compound's child, which would mean nothing as a
    // triangle.
    hit.triangle_index = isMeshSlot(s) ? h.index : -1;
    if (all_) {
      all_->push_back(hit);
    } else {
      best_ = h.fraction;
      closest = hit;
      found = true;
    }
    return true;
  }
  const PhysicsWorld::Impl& impl_;
  btVector3 from_, to_;
  QueryFilter f_;
  std::vector<RaycastHit>* all_;
  float best_ = 1.0f;
  bool found = false;
  RaycastHit closest;
};

// Collects the colliders that touch the probe. Bullet calls needsCollision() for objects whose
// bounds overlap it, then addSingleResult() for each contact point, so one collider can be
// reported several times.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld::Impl& impl, const btCollisionObject* probe,
                  const QueryFilter& f, std::vector<Collider*>& out, bool first_only)
      : impl_(impl), probe_(probe), f_(f), out_(out), first_only_(first_only) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Once something is found, a yes-or-no query skips the exact test for every object left.
    if (first_only_ && found_) return false;
    return proxyPasses(proxy, f_);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0,
                           int index0, const btCollisionObjectWrapper* w1, int part1,
                           int index1) override {
    // Bullet also reports points that are close but still apart; those have a positive distance
    // and do not count.
    if (cp.getDistance() > 0.0f) return 0;
    // Bullet may pass the probe as either side, so the part and index must be taken from the same
    // side as the other object.
    const bool other_is_1 = w0->getCollisionObject() == probe_;
    const btCollisionObject* other = other_is_1 ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderSlot* s = impl_.slotOf(other, other_is_1 ? part1 : part0, other_is_1 ? index1 : index0);
    if (!layerPasses(s, f_)) return 0;
    // Looks for duplicates only among the entries of this query. A collider that was already in
    // the caller's list is added again and counted.
    if (std::find(out_.begin() + start_, out_.end(), s->collider) == out_.end()) {
      out_.push_back(s->collider);
      found_ = true;
    }
    return 0;
  }
  const PhysicsWorld::Impl& impl_;
  const btCollisionObject* probe_;
  QueryFilter f_;
  std::vector<Collider*>& out_;
  // Remembers where this query's results begin. Members are initialised in declaration order, so
  // this must stay below out_.
  size_t start_ = out_.size();
  bool first_only_;
  bool found_ = false;
};

// Finds the physics system of the current world, or returns null, which every caller must handle.
PhysicsWorld* currentPhysics(const char* what) {
  World* w = World::current();
  PhysicsWorld* p = w ? w->system<PhysicsWorld>() : nullptr;
  if (!p) {
    // One flag serves all the Physics functions, so only the first failing call is logged and
    // named. The atomic exchange keeps it to one message even if several threads get here at once.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      Log::error(std::string("Physics::") + what +
                 ": no world with physics is running (call installPhysics at start-up)");
  }
  return p;
}

}  // namespace

// --- Impl ------------------------------------------------------------------------

ColliderSlot* PhysicsWorld::Impl::slotOf(const btCollisionObject* o, int part, int index) const {
  // Traces a Bullet object, and the part and index of a hit on it, back to a collider. The result
  // is null for an object without an ObjectInfo or a body without children.
  const auto* info = o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  const detail::BodySlot* b = info->body;
  if (!b || b->children.empty()) return nullptr;
  // A compound reports the child's index; a mesh inside it reports its own
  // triangle instead (part >= 0): that is the body's mesh child.
  if (part < 0 && index >= 0 && index < int(b->children.size())) return b->children[index];
  // A triangle number does not say which child was hit, so the first mesh child is taken. Without
  // one, the first child of all is the answer.
  for (ColliderSlot* s : b->children)
    if (isMeshSlot(s)) return s;
  return b->children.front();
}

// Collide always includes triggers, and UseGlobal follows the process-wide setting. No body is
// ignored unless the caller fills that in.
QueryFilter PhysicsWorld::Impl::filterFor(LayerMask mask, QueryTriggers triggers) const {
  QueryFilter f;
  f.mask = mask.value;
  f.triggers = triggers == QueryTriggers::Collide ||
               (triggers == QueryTriggers::UseGlobal && globalHitTriggers);
  return f;
}

// Finds the nearest hit between two points. `hit` is written only on success, so after a miss it
// still holds what the caller put there.
bool PhysicsWorld::Impl::castRay(const Vec3& from, const Vec3& to, const QueryFilter& f,
                                 RaycastHit& hit) {
  const btVector3 a = detail::bt(from), b = detail::bt(to);
  // A segment without length has no direction to test along, so it hits nothing.
  if ((b - a).length2() <= 0) return false;
  RayWalk walk(*this, a, b, f, nullptr);
  // The returned fraction tells the grid how far it still has to look; it shrinks with each nearer
  // hit. Objects without a broadphase handle are not in the simulation and are skipped.
  grid.ray(a, b, [&](btCollisionObject* o) {
    if (o->getBroadphaseHandle()) walk.process(o->getBroadphaseHandle());
    return walk.best_;
  });
  if (!walk.found) return false;
  hit = walk.closest;
  return true;
}

void PhysicsWorld::Impl::castRayAll(const Vec3& from, const Vec3& to, const QueryFilter& f,
                                    std::vector<RaycastHit>& hits) {
  const btVector3 a = detail::bt(from), b = detail::bt(to);
  if ((b - a).length2() <= 0) return;
  RayWalk walk(*this, a, b, f, &hits);
  grid.ray(a, b, [&](btCollisionObject* o) {
    if (o->getBroadphaseHandle()) walk.process(o->getBroadphaseHandle());
    return 1.0f;  // every hit is wanted: never stop early
  });
  // The grid hands out candidates in its own order, not strictly by hit distance, so the hits are
  // sorted at the end. Hits at equal distance keep the order they were found in.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
}

int PhysicsWorld::Impl::overlap(btCollisionShape& shape, const btTransform& pose,
                                const QueryFilter& f, std::vector<Collider*>& out,
                                bool first_only) {
  // The probe is never added to the world; it lives only for this call, as does the shape the
  // callers build on the stack.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  // `out` may already hold entries, so only the growth is returned.
  const size_t before = out.size();
  OverlapCallback cb(*this, &probe, f, out, first_only);
  dynamics->contactTest(&probe, cb);
  return int(out.size() - before);
}

// --- PhysicsWorld ---------------------------------------------------------------

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float max_distance, LayerMask mask, QueryTriggers triggers) {
  const float len = glm::length(direction);
  // Written as !(x > 0) so that a NaN distance is refused along with zero and negative ones.
  if (len <= 0 || !(max_distance > 0)) return false;
  // Bullet needs an end point: an endless ray is a very long one.
  const float reach = std::isfinite(max_distance) ? max_distance : 1e6f;
  // Comes before the cast, so that objects moved by code in this frame are hit where they are now.
  impl_->ensureSynced();
  // The direction may have any length, as it is normalised here: (0, 0, 2) with a reach of 5 ends
  // 5 units along z.
  return impl_->castRay(origin, origin + direction / len * reach, impl_->filterFor(mask, triggers),
                        hit);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction,
                                                 float max_distance, LayerMask mask,
                                                 QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  const float len = glm::length(direction);
  if (len <= 0 || !(max_distance > 0)) return hits;
  const float reach = std::isfinite(max_distance) ? max_distance : 1e6f;
  impl_->ensureSynced();
  impl_->castRayAll(origin, origin + direction / len * reach, impl_->filterFor(mask, triggers),
                    hits);
  return hits;
}

bool PhysicsWorld::linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, LayerMask mask,
                            QueryTriggers triggers) {
  impl_->ensureSynced();
  // Both ends are used as given, and the hit's distance is measured from `start`. Equal points
  // give no hit.
  return impl_->castRay(start, end, impl_->filterFor(mask, triggers), hit);
}

int PhysicsWorld::overlapBox(const Vec3& center, const Vec3& half_extents, const Quat& orientation,
                             std::vector<Collider*>& out, LayerMask mask, QueryTriggers triggers) {
  impl_->ensureSynced();
  // Negative sizes are taken as positive, and a flat box gets a small thickness so that Bullet has
  // a real volume to test.
  const Vec3 h = glm::max(glm::abs(half_extents), Vec3(1e-4f));
  btBoxShape box(detail::bt(h));
  // Bullet's margin must stay small next to the thinnest side: half extents (1, 1, 0.1) give 0.02,
  // while a box of (1, 1, 1) is capped at 0.04.
  box.setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
  return impl_->overlap(box, detail::bt(center, orientation), impl_->filterFor(mask, triggers), out,
                        false);
}

bool PhysicsWorld::checkBox(const Vec3& center, const Vec3& half_extents, const Quat& orientation,
                            LayerMask mask, QueryTriggers triggers) {
  impl_->ensureSynced();
  const Vec3 h = glm::max(glm::abs(half_extents), Vec3(1e-4f));
  btBoxShape box(detail::bt(h));
  box.setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
  // Only needed to receive the first collider found; the caller learns just whether there was one.
  std::vector<Collider*> out;
  return impl_->overlap(box, detail::bt(center, orientation), impl_->filterFor(mask, triggers), out,
                        true) > 0;
}

int PhysicsWorld::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                                LayerMask mask, QueryTriggers triggers) {
  impl_->ensureSynced();
  // A zero or negative radius becomes a tiny sphere, so the call acts as a point test.
  btSphereShape sphere(std::max(1e-4f, radius));
  // Quat takes w first, so this is the identity; a sphere looks the same however it is turned.
  return impl_->overlap(sphere, detail::bt(center, Quat(1, 0, 0, 0)),
                        impl_->filterFor(mask, triggers), out, false);
}

// --- Physics facade ----------------------------------------------------------------

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float max_distance, LayerMask mask, QueryTriggers triggers) {
  // Without a running physics world every query in this facade finds nothing: false here, an empty
  // list from those that return one.
  PhysicsWorld* p = currentPhysics("raycast");
  return p && p->raycast(origin, direction, hit, max_distance, mask, triggers);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                      LayerMask mask, QueryTriggers triggers) {
  // For callers who only need yes or no; the details of the hit are thrown away.
  RaycastHit hit;
  return raycast(origin, direction, hit, max_distance, mask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction,
                                            float max_distance, LayerMask mask,
                                            QueryTriggers triggers) {
  PhysicsWorld* p = currentPhysics("raycastAll");
  return p ? p->raycastAll(origin, direction, max_distance, mask, triggers)
           : std::vector<RaycastHit>{};
}

bool Physics::linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, LayerMask mask,
                       QueryTriggers triggers) {
  PhysicsWorld* p = currentPhysics("linecast");
  return p && p->linecast(start, end, hit, mask, triggers);
}

bool Physics::linecast(const Vec3& start, const Vec3& end, LayerMask mask, QueryTriggers triggers) {
  RaycastHit hit;
  return linecast(start, end, hit, mask, triggers);
}

std::vector<Collider*> Physics::overlapBox(const Vec3& center, const Vec3& half_extents,
                                           const Quat& orientation, LayerMask mask,
                                           QueryTriggers triggers) {
  // Returns a fresh list on each call, unlike the PhysicsWorld version, which appends to the
  // caller's.
  std::vector<Collider*> out;
  if (PhysicsWorld* p = currentPhysics("overlapBox"))
    p->overlapBox(center, half_extents, orientation, out, mask, triggers);
  return out;
}

bool Physics::checkBox(const Vec3& center, const Vec3& half_extents, const Quat& orientation,
                       LayerMask mask, QueryTriggers triggers) {
  PhysicsWorld* p = currentPhysics("checkBox");
  return p && p->checkBox(center, half_extents, orientation, mask, triggers);
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
  std::vector<Collider*> out;
  if (PhysicsWorld* p = currentPhysics("overlapSphere"))
    p->overlapSphere(center, radius, out, mask, triggers);
  return out;
}

bool Physics::queriesHitTriggers() { return globalHitTriggers; }
void Physics::setQueriesHitTriggers(bool hit) { globalHitTriggers = hit; }

Vec3 Physics::gravity() {
  PhysicsWorld* p = currentPhysics("gravity");
  // Without a world the answer is the same default that a new physics world starts with.
  return p ? p->gravity() : Vec3(0.0f, -9.81f, 0.0f);
}

void Physics::setGravity(const Vec3& g) {
  // Without a world the value is not kept for later, so this must be called after the physics
  // system is installed.
  if (PhysicsWorld* p = currentPhysics("setGravity")) p->setGravity(g);
}

}  // namespace engine

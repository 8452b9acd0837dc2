/*
 * Keeps a Bullet simulation matched to the engine's objects. Components register here and get
 * slots, which pair each component with its Bullet data and with the field values last sent to
 * Bullet. A sync compares those copies and the objects' transform versions with the present state,
 * and rebuilds or moves only what differs. A step then syncs, applies forces, runs Bullet, writes
 * poses back to the objects and finally delivers contact events. The dirty list, the
 * structure_changed flag and the synced frame number tell queries whether they must sync again
 * first.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/joint.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

using detail::BodySlot;
using detail::ColliderSlot;

// --- Impl: construction -------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w) : world(w) {
  // Bullet keeps these raw pointers, so the dispatcher, broadphase, solver and config must all
  // outlive the dynamics world.
  dynamics = std::make_unique<detail::DynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  dynamics->setGravity(detail::bt(gravity));
  // Static colliders never move unless code moves them, and then we update
  // their bounds ourselves; Bullet would otherwise refresh thousands each step.
  dynamics->setForceUpdateAllAabbs(false);
  // With this callback set, Bullet asks it about each new pair instead of doing its own group and
  // mask test.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Grow a moving object's broadphase box ahead of it (by its own half size
  // in the direction it moves), so it is re-filed in the tree every few steps
  // instead of every step. City step measured 1.65 ms without, 1.25 ms with.
  broadphase.setVelocityPrediction(1.0f);
  dynamics->clampMotion = [this](btRigidBody* b, btTransform& t) { clampCcdMotion(b, t); };
  dynamics->getSolverInfo().m_numIterations = 10;
  // Push overlapping bodies apart by position only, not with a velocity they
  // keep afterwards (a bullet stopped in a wall must not drift back out).
  dynamics->getSolverInfo().m_splitImpulse = true;
  // Penetration is negative when bodies overlap, so overlaps deeper than 0.001 get the
  // position-only push, while shallower ones are still corrected through velocity.
  dynamics->getSolverInfo().m_splitImpulsePenetrationThreshold = -0.001f;
  layer_version = LayerCollision::version();
}

// The order matters: constraints refer to bodies, and a body's compound refers to its colliders'
// shapes, so joints go first, then bodies, then colliders.
PhysicsWorld::Impl::~Impl() {
  // Components outlive the system when the world shuts down: cut their links.
  for (auto& j : joints) {
    disconnect(j.get());
    j->joint->slot_ = nullptr;
    j->joint->physics_ = nullptr;
  }
  for (auto& b : bodies) {
    removeFromBullet(b.get());
    b->rb->slot_ = nullptr;
    b->rb->physics_ = nullptr;
  }
  for (auto& c : colliders) {
    removeFromBullet(c.get());
    stopListening(c.get());
    c->collider->slot_ = nullptr;
    c->collider->physics_ = nullptr;
  }
}

// --- registration ---------------------------------------------------------------

BodySlot* PhysicsWorld::Impl::findOwner(const Object& o, const BodySlot* skip) const {
  // Looks for the nearest body on the object itself or above it. A RigidBody that is not
  // registered with this world is passed over and the search goes on upwards. `skip` leaves out a
  // body that is being removed but still has its slot.
  for (const Object* p = &o; p; p = p->parent()) {
    if (RigidBody* rb = p->getComponent<RigidBody>())
      if (rb->slot_ && rb->slot_ != skip && rb->physics_ && &rb->physics_->impl() == this)
        return rb->slot_;
  }
  return nullptr;
}

// The slot is filled in and linked to the collider before listen() and attach() use it. `index` is
// its place in `colliders` and can change later; `serial` stays the same, so touches are
// remembered by serial.
ColliderSlot* PhysicsWorld::Impl::addCollider(Collider* c) {
  auto slot = std::make_unique<ColliderSlot>();
  ColliderSlot* s = slot.get();
  s->impl = this;
  s->collider = c;
  s->owner_object = &c->object();
  s->wheel = dynamic_cast<WheelCollider*>(c);
  s->serial = next_serial++;
  s->index = colliders.size();
  s->info.collider = s;
  colliders.push_back(std::move(slot));
  c->slot_ = s;
  listen(s);
  attach(s, findOwner(c->object()));
  structure_changed = true;
  return s;
}

// The dirty list, the body's collider list and the object's listener chain all hold raw pointers
// to the slot. Each of them must let go of it before pop_back() destroys it.
void PhysicsWorld::Impl::removeCollider(Collider* c) {
  ColliderSlot* s = c->slot_;
  if (!s) return;
  detach(s);
  removeFromBullet(s);
  forgetTouches(s->serial);
  unmarkDirty(s);
  stopListening(s);
  c->slot_ = nullptr;
  // Fills the gap with the last slot, so removal needs no shifting: with five slots and i = 1,
  // slot 4 moves to 1 and has its index corrected.
  const size_t i = s->index;
  if (i + 1 != colliders.size()) {
    std::swap(colliders[i], colliders.back());
    colliders[i]->index = i;
  }
  colliders.pop_back();
  structure_changed = true;
}

// Links a collider to its body, or makes it static when `owner` is null. The impossible version ~0
// makes the next syncCollider() treat it as moved, so scale and pose are read afresh. Detach the
// slot from any former body first, or that body keeps it in its list.
void PhysicsWorld::Impl::attach(ColliderSlot* s, BodySlot* owner) {
  s->body = owner;
  s->info.body = owner;
  s->needs_build = true;
  s->version = ~0ull;
  markDirty(s);
  if (owner) {
    owner->colliders.push_back(s);
    owner->structure_dirty = true;
    if (s->wheel) owner->has_wheels = true;
  }
  structure_changed = true;
}

// Does nothing for a static collider. Otherwise the body is marked for a rebuild without this
// collider, and the slot is left with no body until attach() gives it one.
void PhysicsWorld::Impl::detach(ColliderSlot* s) {
  BodySlot* b = s->body;
  if (!b) return;
  auto& list = b->colliders;
  list.erase(std::remove(list.begin(), list.end(), s), list.end());
  b->structure_dirty = true;
  b->has_wheels = std::any_of(list.begin(), list.end(), [](ColliderSlot* x) { return x->wheel; });
  // The compound still points at this collider's shape: take it out now.
  if (s->child_index >= 0) removeFromBullet(b);
  removeFromBullet(s);
  s->body = nullptr;
  s->info.body = nullptr;
  s->child_index = -1;
  structure_changed = true;
}

BodySlot* PhysicsWorld::Impl::addBody(RigidBody* rb) {
  auto slot = std::make_unique<BodySlot>();
  BodySlot* b = slot.get();
  b->rb = rb;
  b->serial = next_serial++;
  b->index = bodies.size();
  // Only a collider's slot sets info.collider. slotOf() relies on this to tell a collider's own
  // Bullet object from a body's compound.
  b->info.body = b;
  bodies.push_back(std::move(slot));
  // Must be set before the loop below, because findOwner() only accepts bodies that have a slot. A
  // collider under a nearer registered body keeps that one as its owner.
  rb->slot_ = b;
  // Colliders below that belonged to a body above (or were static) move here.
  for (Collider* c : rb->object().getComponentsInChildren<Collider>(false)) {
    ColliderSlot* s = c->slot_;
    if (!s || c->physics_ != rb->physics_) continue;
    BodySlot* owner = findOwner(c->object());
    if (owner != s->body) {
      detach(s);
      attach(s, owner);
    }
  }
  structure_changed = true;
  return b;
}

// Hands the body's colliders to the next body above, or makes them static, and then drops the
// slot.
void PhysicsWorld::Impl::removeBody(RigidBody* rb) {
  BodySlot* b = rb->slot_;
  if (!b) return;
  // Keep what the body was doing for when it comes back.
  if (b->body && b->in_bullet) {
    rb->pending_velocity_ = detail::gl(b->body->getLinearVelocity());
    rb->pending_angular_velocity_ = detail::gl(b->body->getAngularVelocity());
  }
  removeFromBullet(b);
  // A copy, since detach() erases from b->colliders while this loop runs.
  const std::vector<ColliderSlot*> attached = b->colliders;
  for (ColliderSlot* s : attached) {
    detach(s);
    // rb->slot_ is still set here, so `b` is passed as the body to skip; otherwise the colliders
    // would go straight back to it.
    attach(s, findOwner(s->collider->object(), b));
  }
  forgetTouches(b->serial);
  rb->slot_ = nullptr;
  const size_t i = b->index;
  if (i + 1 != bodies.size()) {
    std::swap(bodies[i], bodies.back());
    bodies[i]->index = i;
  }
  bodies.pop_back();
  structure_changed = true;
}

// Queues a slot at most once; dirty_index is its place in the list, or -1. During a sync the
// indices stay set until every collider is done, so an attach() from syncCollider() does not make
// the list grow.
void PhysicsWorld::Impl::markDirty(ColliderSlot* s) {
  if (s->dirty_index >= 0) return;
  s->dirty_index = int(dirty.size());
  dirty.push_back(s);
}

void PhysicsWorld::Impl::unmarkDirty(ColliderSlot* s) {
  const int i = s->dirty_index;
  if (i < 0) return;
  // The last entry takes the freed place. If `s` is itself the last one, these lines only write it
  // onto itself, which is why its dirty_index is set to -1 at the very end.
  dirty[i] = dirty.back();
  dirty[i]->dirty_index = i;
  dirty.pop_back();
  s->dirty_index = -1;
}

// An object has a single listener, so its colliders form a chain: the first is the listener and
// later ones are linked in right behind it.
void PhysicsWorld::Impl::listen(ColliderSlot* s) {
  Object& o = *s->owner_object;
  auto* head = dynamic_cast<ColliderSlot*>(o.changeListener());
  assert(head || !o.changeListener());  // only the physics world listens to objects
  if (head) {
    s->next_on_object = head->next_on_object;
    head->next_on_object = s;
  } else {
    s->next_on_object = nullptr;
    o.setChangeListener(s);
  }
}

void PhysicsWorld::Impl::stopListening(ColliderSlot* s) {
  Object& o = *s->owner_object;
  // When the head of the chain leaves, the next slot becomes the listener, or none if it was
  // alone. Any other slot is unlinked from the one before it.
  if (o.changeListener() == s) {
    o.setChangeListener(s->next_on_object);
  } else {
    for (auto* p = dynamic_cast<ColliderSlot*>(o.changeListener()); p; p = p->next_on_object)
      if (p->next_on_object == s) {
        p->next_on_object = s->next_on_object;
        break;
      }
  }
  s->next_on_object = nullptr;
}

// Only the head of the chain is called, so it marks every collider on the object. Poses written by
// writeBack() come from Bullet itself and must not queue their colliders for another sync.
void ColliderSlot::objectChanged(Object&) {
  if (impl->writing_back) return;
  for (ColliderSlot* s = this; s; s = s->next_on_object) impl->markDirty(s);
}

// Drops pairs that have this serial on either side, so the next comparison of touches finds no old
// pair to report as ended.
void PhysicsWorld::Impl::forgetTouches(uint32_t serial) {
  auto gone = [serial](const detail::Touch& t) { return t.key.a == serial || t.key.b == serial; };
  touching.erase(std::remove_if(touching.begin(), touching.end(), gone), touching.end());
}

// --- sync -------------------------------------------------------------------------

void PhysicsWorld::Impl::ensureSynced() {
  // The first call in a frame syncs. Later ones in the same frame sync only if a collider is
  // queued or something was added, removed or given another owner.
  if (structure_changed || !dirty.empty() || synced_frame != world.time().frameCount) sync(false);
}

void PhysicsWorld::Impl::sync(bool before_step) {
  if (LayerCollision::version() != layer_version) onLayerMatrixChanged();
  // Colliders first: they may change owner or mark their body for a rebuild.
  // Only those told of a change; syncing one never queues another.
  for (size_t i = 0; i < dirty.size(); ++i) syncCollider(dirty[i], before_step);
  // Cleared only after the loop, as the set indices are what stops markDirty() from adding to the
  // list while it is being walked.
  for (ColliderSlot* s : dirty) s->dirty_index = -1;
  dirty.clear();
  for (size_t i = 0; i < bodies.size(); ++i) syncBody(bodies[i].get(), before_step);
  // Joints come after the bodies, since a rebuild above may have replaced the Bullet body that a
  // constraint connects.
  if (!joints.empty()) syncJoints();
  synced_frame = world.time().frameCount;
  // Cleared last, because attach() and detach() set it again during the collider pass.
  structure_changed = false;
}

// Brings one collider up to date. A static one is rebuilt or moved here; one on a body only marks
// that body, and syncBody() does the work later in the same sync.
void PhysicsWorld::Impl::syncCollider(ColliderSlot* s, bool before_step) {
  Collider& c = *s->collider;
  const Object& o = c.object();
  const uint64_t version = o.transformVersion();
  const bool moved = version != s->version;
  if (moved) {
    // A move can also be a change of parent, so the owner is looked up again.
    BodySlot* owner = findOwner(o);
    if (owner != s->body) {
      detach(s);
      attach(s, owner);
    }
  }
  const detail::ShapeDesc desc = c.shapeDesc();
  Vec3 scale = s->scale;
  // Mirrored objects have negative scale, but a shape's size cannot be negative: (-1, 2, 1) is
  // used as (1, 2, 1).
  if (moved) scale = glm::abs(o.lossyScale());
  const bool changed = s->needs_build || desc != s->desc || c.is_trigger != s->trigger ||
                       scale != s->scale || c.center.get() != s->center || o.layer() != s->layer ||
                       c.friction != s->friction || c.bounciness != s->bounciness;
  if (changed) {
    s->desc = desc;
    s->trigger = c.is_trigger && !s->wheel;
    s->scale = scale;
    s->center = c.center;
    s->layer = o.layer();
    s->friction = c.friction;
    s->bounciness = c.bounciness;
    s->needs_build = true;
  }
  s->version = version;
  if (s->body) {
    BodySlot* b = s->body;
    if (changed) {
      b->structure_dirty = true;
      return;
    }
    if (moved && !s->wheel) {
      // Only a move relative to the body matters; a move with it does not.
      const detail::LocalPose now = localPose(b, c);
      // The dot product of two unit quaternions is the cosine of half the angle between them, so
      // this limit is about 0.16 degrees. abs() is needed because q and -q are the same rotation.
      // Smaller differences are taken as rounding and do not cost a rebuild.
      if (glm::any(glm::greaterThan(glm::abs(now.position - s->local.position), Vec3(1e-5f))) ||
          std::abs(glm::dot(now.rotation, s->local.rotation)) < 1.0f - 1e-6f)
        b->structure_dirty = true;
    }
    return;
  }
  if (s->wheel) return;
  if (s->needs_build) {
    buildStatic(s);
    return;
  }
  // Only the pose changed, so the shape is kept. Bullet does not refresh the bounds of static
  // objects here, so both its broadphase and the query grid are told by hand, after the new
  // transform is set.
  if (moved && s->object) {
    s->object->setWorldTransform(detail::bt(o.transformPoint(c.center.get()), o.rotation()));
    dynamics->updateSingleAabb(s->object.get());
    grid.update(s->object.get());
  }
  (void)before_step;
}

// Picks the cheapest update that is enough: a rebuild for changes of kind, layer or centre of
// mass, a few setters for mass, gravity and constraints, or just a new pose. A manual centre of
// mass counts only while the automatic one is off.
void PhysicsWorld::Impl::syncBody(BodySlot* b, bool before_step) {
  RigidBody& rb = *b->rb;
  const Object& o = rb.object();
  const Vec3 manual_com = rb.center_of_mass_;
  if (rb.is_kinematic != b->kinematic || rb.collision_detection != b->collision_detection ||
      rb.automatic_center_of_mass != b->auto_com ||
      (!rb.automatic_center_of_mass && manual_com != b->manual_com) || o.layer() != b->layer)
    b->structure_dirty = true;
  if (!b->structure_dirty && b->body &&
      (rb.mass != b->mass || rb.use_gravity != b->use_gravity || rb.constraints != b->constraints))
    applySimpleFields(b);  // no rebuild: behaviours flip these every step
  if (b->structure_dirty) {
    rebuildBody(b);
    b->version = o.transformVersion();
    return;
  }
  // writeBack() stores the version of its own writes, so a difference here means that code moved
  // the object.
  if (o.transformVersion() != b->version) {
    placeBodyFromObject(b);
    b->version = o.transformVersion();
  }
  (void)before_step;
}

void PhysicsWorld::Impl::applySimpleFields(BodySlot* b) {
  RigidBody& rb = *b->rb;
  btRigidBody& body = *b->body;
  if (rb.mass != b->mass && !b->kinematic) {
    // Inertia scales with mass for the same shapes.
    const float old_mass = std::max(b->mass, 1e-4f);
    const float mass = std::max(rb.mass, 1e-4f);
    // Bullet stores inverse moments, where 0 stands for an axis that cannot turn, so 0 is kept as
    // it is. From mass 2 to 6 the other moments grow threefold.
    const btVector3 inv = body.getInvInertiaDiagLocal();
    const btVector3 moments(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                            inv.z() > 0 ? 1 / inv.z() : 0);
    body.setMassProps(mass, moments * (mass / old_mass));
    body.updateInertiaTensor();
  }
  b->mass = rb.mass;
  b->use_gravity = rb.use_gravity;
  // Set after the mass, because Bullet turns this acceleration into a force using the body's
  // current mass.
  body.setGravity(b->use_gravity && !b->kinematic ? detail::bt(gravity) : btVector3(0, 0, 0));
  b->constraints = rb.constraints;
  const int c = b->constraints;
  body.setLinearFactor(btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1,
                                 c & kFreezePositionZ ? 0 : 1));
  body.setAngularFactor(btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1,
                                  c & kFreezeRotationZ ? 0 : 1));
  // A frozen axis stops at once, whatever the body was doing along it.
  body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
  // A sleeping body would not react to the new values until something else woke it.
  body.activate(true);
}

// Bullet puts a body's origin at its centre of mass. With com_offset (0, -0.5, 0), an unrotated
// object at height 2 has its Bullet body at 1.5.
btTransform PhysicsWorld::Impl::comTransform(const BodySlot* b) const {
  const Object& o = b->rb->object();
  const Quat q = o.rotation();
  return detail::bt(o.position() + q * b->com_offset, q);
}

void PhysicsWorld::Impl::placeBodyFromObject(BodySlot* b) {
  if (!b->body) return;
  const btTransform t = comTransform(b);
  b->body->setWorldTransform(t);
  if (!b->kinematic) {
    // A teleport: no interpolation from the old pose.
    b->body->setInterpolationWorldTransform(t);
    b->body->activate(true);
  }
  // A body that is not in the simulation has no broadphase entry to refresh.
  if (b->in_bullet) {
    dynamics->updateSingleAabb(b->body.get());
    grid.update(b->body.get());
  }
  placeTriggers(b);
}

// A body's triggers are Bullet objects of their own, so they must be carried along whenever the
// body moves. `off` leads from the centre of mass back to the object's origin, which local poses
// are measured from.
void PhysicsWorld::Impl::placeTriggers(BodySlot* b) {
  if (!b->body) return;
  const btTransform& com = b->body->getWorldTransform();
  const btTransform off(btQuaternion::getIdentity(), detail::bt(-b->com_offset));
  for (ColliderSlot* s : b->colliders) {
    if (!s->trigger || !s->object) continue;
    s->object->setWorldTransform(com * off * detail::bt(s->local.position, s->local.rotation));
    dynamics->updateSingleAabb(s->object.get());
    grid.update(s->object.get());
  }
}

// Gives the collider's centre and rotation in the body object's axes, in world units: the body's
// scale is not divided out. For an unrotated body at x = 10, a centre at x = 12 gives 2.
detail::LocalPose PhysicsWorld::Impl::localPose(const BodySlot* b, const Collider& c) const {
  const Object& body = b->rb->object();
  const Quat inv = glm::inverse(body.rotation());
  detail::LocalPose p;
  p.position = inv * (c.object().transformPoint(c.center.get()) - body.position());
  p.rotation = glm::normalize(inv * c.object().rotation());
  return p;
}

void PhysicsWorld::Impl::onLayerMatrixChanged() {
  layer_version = LayerCollision::version();
  // A pair is looked at when two bounds start to overlap; to apply the new
  // table to pairs that already overlap, every moving object goes out of the
  // broadphase and back in (each pair has one moving side).
  for (auto& b : bodies) {
    if (b->in_bullet) {
      dynamics->removeRigidBody(b->body.get());
      // The group holds the single bit of the body's layer (layer 3 gives 8), and the mask holds
      // the layers it may meet.
      dynamics->addRigidBody(b->body.get(), int(1u << b->layer), int(LayerCollision::mask(b->layer)));
    }
    for (ColliderSlot* s : b->colliders)
      if (s->object && s->object->getBroadphaseHandle()) {
        dynamics->removeCollisionObject(s->object.get());
        dynamics->addCollisionObject(s->object.get(), int(1u << s->layer),
                                     int(LayerCollision::mask(s->layer)));
      }
  }
}

// --- step -------------------------------------------------------------------------

void PhysicsWorld::Impl::step(float dt) {
  // Forces gathered so far are kept when the time step is zero or negative.
  if (dt <= 0.0f) return;
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  last_dt = dt;
  // Must come first: forces and wheels act on Bullet bodies, which the sync may create or replace.
  sync(true);
  applyPendingForces(dt);
  for (auto& b : bodies)
    if (b->has_wheels) simulateWheels(b.get(), dt);
  // Saves the velocities as they are before the solver changes them.
  for (auto& b : bodies) {
    if (!b->body) continue;
    b->pre_velocity = detail::gl(b->body->getLinearVelocity());
    b->pre_angular = detail::gl(b->body->getAngularVelocity());
  }
  const auto t1 = Clock::now();
  dynamics->stepSimulation(dt, 0, dt);
  const auto t2 = Clock::now();
  if (!joints.empty()) checkJointBreaks();
  writeBack();
  ++steps;
  // Objects and Bullet agree again after the write-back, so queries in this frame need no new sync
  // unless something changes.
  synced_frame = world.time().frameCount;
  // Gathering is finished before any behaviour is called, so the handlers run on a complete buffer
  // and not in the middle of Bullet's data.
  gatherTouches();
  const auto t3 = Clock::now();
  dispatchEvents();
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  time_sync += seconds(t1 - t0);
  time_bullet += seconds(t2 - t1);
  time_contacts += seconds(t3 - t2);  // write-back and gathering; delivery is the behaviours' time
}

// Hands over the force and torque collected since the last step. Both are cleared for every body,
// so what was applied to a kinematic body, or to one outside the simulation, is dropped and not
// saved up.
void PhysicsWorld::Impl::applyPendingForces(float dt) {
  for (auto& slot : bodies) {
    BodySlot* b = slot.get();
    RigidBody& rb = *b->rb;
    const bool pushed = rb.force_ != Vec3(0.0f) || rb.torque_ != Vec3(0.0f);
    if (b->in_bullet && !b->kinematic) {
      btRigidBody& body = *b->body;
      if (pushed) {
        body.activate(true);
        body.applyCentralForce(detail::bt(rb.force_));
        body.applyTorque(detail::bt(rb.torque_));
      }
      // Sleeping bodies are left alone. With drag 2 and dt 0.02, a speed of 10 becomes 10 / 1.04,
      // about 9.62; a division can never turn the motion round, however large the drag.
      if (body.isActive()) {
        // Drag as a game designer expects it: v /= 1 + drag * dt.
        if (rb.drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1.0f + rb.drag * dt));
        if (rb.angular_drag > 0)
          body.setAngularVelocity(body.getAngularVelocity() / (1.0f + rb.angular_drag * dt));
      }
    }
    rb.force_ = Vec3(0.0f);
    rb.torque_ = Vec3(0.0f);
  }
}

void PhysicsWorld::Impl::writeBack() {
  writing_back = true;
  for (auto& slot : bodies) {
    BodySlot* b = slot.get();
    // Kinematic bodies take their pose from the object, and sleeping ones have not moved.
    if (!b->in_bullet || b->kinematic || !b->body->isActive()) continue;
    btRigidBody& body = *b->body;
    // Spin limit, like a real solver's: an explosion's random spin stays sane.
    const float max_w = std::max(0.0f, b->rb->max_angular_velocity);
    const btVector3 w = body.getAngularVelocity();
    // Scales the spin but keeps its axis: with a limit of 7, a spin of 14 is halved. A limit of 0
    // stops it.
    if (w.length2() > max_w * max_w && w.length2() > 0)
      body.setAngularVelocity(w * (max_w / w.length()));
    const btTransform& t = body.getWorldTransform();
    const Quat q = glm::normalize(detail::gl(t.getRotation()));
    Object& o = b->rb->object();
    // The reverse of comTransform(): takes the rotated offset off again to get from the centre of
    // mass to the object's origin.
    o.setPositionAndRotation(detail::gl(t.getOrigin()) - q * b->com_offset, q);
    // Our own write is not a move by code.
    b->version = o.transformVersion();
    // The colliders moved along with their object, so they take the new versions too; otherwise
    // their next sync would count this as a move.
    for (ColliderSlot* s : b->colliders) s->version = s->collider->object().transformVersion();
    grid.update(&body);
    placeTriggers(b);
  }
  writing_back = false;
}

// --- PhysicsWorld -----------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::physicsStep(World&, float dt) { impl_->step(dt); }

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->dynamics->setGravity(detail::bt(g));
  // Bullet's own setting knows nothing of bodies with use_gravity off, so each body is set up
  // again at the next sync.
  for (auto& b : impl_->bodies) b->structure_dirty = true;
}

void PhysicsWorld::setSolverIterations(int iterations) {
  impl_->dynamics->getSolverInfo().m_numIterations = std::max(1, iterations);
}

void PhysicsWorld::syncTransforms() { impl_->sync(false); }

void PhysicsWorld::addCollider(Collider* c) { impl_->addCollider(c); }
void PhysicsWorld::removeCollider(Collider* c) { impl_->removeCollider(c); }
void PhysicsWorld::addBody(RigidBody* b) { impl_->addBody(b); }
void PhysicsWorld::removeBody(RigidBody* b) { impl_->removeBody(b); }
void PhysicsWorld::addJoint(Joint* j) { impl_->addJoint(j); }
void PhysicsWorld::removeJoint(Joint* j) { impl_->removeJoint(j); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  // Each collider is counted once, in the first group that fits: a trigger on a body counts as a
  // trigger, not as a body collider.
  for (auto& c : impl_->colliders) {
    if (c->wheel)
      ++s.wheels;
    else if (c->trigger)
      ++s.triggers;
    else if (c->body)
      ++s.body_colliders;
    else
      ++s.static_colliders;
  }
  s.bodies = int(impl_->bodies.size());
  for (auto& j : impl_->joints) s.joints += j->constraint != nullptr;
  s.touching_pairs = int(impl_->touching.size());
  s.bullet_objects = impl_->dynamics->getNumCollisionObjects();
  s.steps = impl_->steps;
  s.seconds_sync = impl_->time_sync;
  s.seconds_bullet = impl_->time_bullet;
  s.seconds_contacts = impl_->time_contacts;
  return s;
}

void PhysicsWorld::setDebugDraw(bool enabled) {
  impl_->debug_enabled = enabled;
  // ~0 matches no frame, so the next debugLines() call collects the lines again even within the
  // same frame.
  impl_->debug_frame = ~0ull;
  if (!enabled) impl_->debug_lines.clear();
}

bool PhysicsWorld::debugDraw() const { return impl_->debug_enabled; }

const std::vector<DebugLine>& PhysicsWorld::debugLines() {
  if (impl_->debug_enabled && impl_->debug_frame != impl_->world.time().frameCount) {
    // Synced first, so the outlines show objects where code has put them in this frame. The
    // returned reference is to a shared buffer that a later call may refill.
    impl_->ensureSynced();
    impl_->collectDebugLines();
    impl_->debug_frame = impl_->world.time().frameCount;
  }
  return impl_->debug_lines;
}

void installPhysics(World& world) {
  if (!world.system<PhysicsWorld>()) world.addSystem<PhysicsWorld>(world);
}

}  // namespace engine

/*
 * Ties rigid bodies together with Bullet constraints and carries the joints' fields into the
 * physics world and scene data. Enabling a joint only gives it a slot; syncJoints() later
 * connects, disconnects or refreshes the slots according to which bodies are live, and
 * checkJointBreaks() reads the load the solver reported. The world owns the slot and the joint
 * holds a raw pointer to it; the constraint inside comes and goes while the frames stay.
 * syncJoints() belongs before a step and checkJointBreaks() after it, since one clears the
 * feedback that the other reads.
 */
#include "engine/physics/joint.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::BodySlot;
using detail::JointSlot;

// --- the component ---------------------------------------------------------------

Joint::~Joint() {
  // After onDisable() slot_ is null and this does nothing. The removal path must not call kind():
  // the derived part is already gone here and kind() is pure virtual in Joint.
  if (physics_ && slot_) physics_->removeJoint(this);
}

void Joint::onEnable() {
  PhysicsWorld* p = world().system<PhysicsWorld>();
  if (!p) {
    // Shared by all joints, so a scene full of them logs the warning once per process.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      Log::warning("Physics: joint on '" + object().path() +
                   "' but the world has no physics (call installPhysics at start-up)");
    return;
  }
  physics_ = p;
  p->addJoint(this);
}

void Joint::onDisable() {
  if (physics_ && slot_) physics_->removeJoint(this);
}

bool Joint::connected() const { return slot_ && slot_->constraint; }

float HingeJoint::angle() const {
  if (!connected()) return 0.0f;
  // The cast holds because connect() makes a btHingeConstraint for Kind::Hinge, which HingeJoint
  // returns.
  auto* hinge = static_cast<btHingeConstraint*>(slot_->constraint.get());
  return glm::degrees(float(hinge->getHingeAngle()));
}

// --- in the physics world -----------------------------------------------------------

void PhysicsWorld::Impl::addJoint(Joint* j) {
  auto slot = std::make_unique<JointSlot>();
  slot->joint = j;
  slot->index = joints.size();
  // The slot sits behind a unique_ptr, so this pointer stays good when the vector grows or swaps
  // its entries.
  j->slot_ = slot.get();
  joints.push_back(std::move(slot));
}

void PhysicsWorld::Impl::removeJoint(Joint* j) {
  JointSlot* s = j->slot_;
  if (!s) return;
  // Must come before the slot is destroyed, as Bullet still points to its constraint and feedback.
  disconnect(s);
  j->slot_ = nullptr;
  const size_t i = s->index;
  // Fills the gap with the last slot instead of shifting the rest. Removing index 1 of 4 moves
  // slot 3 to place 1, and its index must follow or its own removal would hit the wrong entry.
  if (i + 1 != joints.size()) {
    std::swap(joints[i], joints.back());
    joints[i]->index = i;
  }
  joints.pop_back();
}

void PhysicsWorld::Impl::disconnect(JointSlot* s) {
  if (s->constraint) {
    // Bullet keeps a plain pointer, so the constraint leaves the world before it is freed.
    dynamics->removeConstraint(s->constraint.get());
    s->constraint.reset();
    // The side left behind moves on by itself from here.
    for (BodySlot* b : {s->a, s->b})
      if (b && b->body) b->body->activate(true);
  }
  s->a = s->b = nullptr;
}

// Takes out the constraints that touch `b` but keeps their slots and frames, so syncJoints() can
// connect them again. disconnect() leaves the vector alone, which makes it fine to call inside the
// loop.
void PhysicsWorld::Impl::dropJoints(const BodySlot* b) {
  for (auto& j : joints)
    if (j->constraint && (j->a == b || j->b == b)) disconnect(j.get());
}

namespace {

// The joint frame's own axis that `axis` becomes: Bullet turns hinges about
// the frame's z and twists cone-twists about its x.
Quat frameRotation(Joint::Kind kind, const Vec3& axis) {
  const float len = glm::length(axis);
  // Written as a negation so that a NaN length also ends here, along with a zero axis; the joint
  // then uses the frame's unturned z or x.
  if (!(len > 1e-6f)) return Quat(1, 0, 0, 0);
  const Vec3 from = kind == Joint::Kind::Hinge ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
  // The shortest turn from one axis to the other. For axis (1, 0, 0) a cone-twist gets no turn and
  // a hinge gets 90 degrees about y.
  return glm::rotation(from, axis / len);
}

detail::LocalPose relativeTo(const Object& o, const Vec3& p, const Quat& q) {
  const Quat inv = glm::inverse(o.rotation());
  return {inv * (p - o.position()), glm::normalize(inv * q)};
}

}  // namespace

// Gives the slot only if the body belongs to this world and is in Bullet now; otherwise null,
// which syncJoints() takes as a missing side.
BodySlot* PhysicsWorld::Impl::liveBody(const RigidBody* rb) {
  if (!rb || !rb->physics_ || &rb->physics_->impl() != this) return nullptr;
  BodySlot* b = rb->slot_;
  return b && b->in_bullet && b->body ? b : nullptr;
}

void PhysicsWorld::Impl::syncJoints() {
  for (auto& slot : joints) {
    JointSlot* s = slot.get();
    Joint& j = *s->joint;
    if (j.broken_) continue;
    BodySlot* a = liveBody(j.object().getComponent<RigidBody>());
    // Tells a handle that was never set (the world) from one whose body is gone; get() alone could
    // not separate the two.
    const bool to_world = j.connected_body.empty();
    BodySlot* b = to_world ? nullptr : liveBody(j.connected_body.get());
    if (!a || (!to_world && !b) || a == b) {
      // Warns once per slot, and only when the component is missing; a RigidBody that is merely
      // not live is waited for quietly.
      if (!a && !s->warned && !j.object().getComponent<RigidBody>()) {
        s->warned = true;
        Log::warning("Joint on '" + j.object().path() + "': needs a RigidBody on the same object");
      }
      disconnect(s);
      continue;
    }
    // A side was replaced, so the constraint refers to the wrong body and has to be made again.
    if (s->constraint && (s->a != a || s->b != b)) disconnect(s);
    if (!s->constraint) connect(s, a, b);
    applyJointFields(s);
  }
}

void PhysicsWorld::Impl::connect(JointSlot* s, BodySlot* a, BodySlot* b) {
  Joint& j = *s->joint;
  // Done once per slot: a later reconnect reuses the frames, so the rest pose doesn't drift to
  // wherever the bodies are by then.
  if (!s->framed) {
    // The rest pose: the joint frame where it is now, seen from each side.
    const Object& o = j.object();
    const Vec3 p = o.transformPoint(j.anchor);
    const Quat q = o.rotation() * frameRotation(j.kind(), j.axis);
    s->frame_a = relativeTo(a->rb->object(), p, q);
    s->frame_b = b ? relativeTo(b->rb->object(), p, q) : detail::LocalPose{p, q};
    if (!j.auto_rest_pose) {
      // The frame seen from the connected side in the given rest pose.
      const Quat rest = glm::normalize(j.rest_rotation) * frameRotation(j.kind(), j.axis);
      s->frame_b = detail::LocalPose{j.connected_anchor, glm::normalize(rest)};
    }
    s->framed = true;
  }
  // Bullet's frames are relative to each body's centre of mass.
  const btTransform fa = detail::bt(s->frame_a.position - a->com_offset, s->frame_a.rotation);
  const btTransform fb = b ? detail::bt(s->frame_b.position - b->com_offset, s->frame_b.rotation)
                           : detail::bt(s->frame_b.position, s->frame_b.rotation);
  btRigidBody& body_a = *a->body;
  // With no second body the other side is Bullet's shared static body, and frame_b is already in
  // world space.
  btRigidBody& body_b = b ? *b->body : btTypedConstraint::getFixedBody();
  switch (j.kind()) {
    case Joint::Kind::Hinge:
      s->constraint = std::make_unique<btHingeConstraint>(body_a, body_b, fa, fb, false);
      break;
    case Joint::Kind::ConeTwist:
      s->constraint = std::make_unique<btConeTwistConstraint>(body_a, body_b, fa, fb);
      break;
    case Joint::Kind::Fixed:
      s->constraint = std::make_unique<btFixedConstraint>(body_a, body_b, fa, fb);
      break;
  }
  s->constraint->setJointFeedback(&s->feedback);
  // Bullet's flag turns collisions between the linked bodies off, hence the negation.
  dynamics->addConstraint(s->constraint.get(), !j.enable_collision);
  s->a = a;
  s->b = b;
  // A sleeping body would not react to the new constraint until something else woke it.
  body_a.activate(true);
  if (b) body_b.activate(true);
}

// Needs a connected slot, since the casts below rely on the constraint type connect() chose. A
// FixedJoint matches neither branch and only has its feedback cleared.
void PhysicsWorld::Impl::applyJointFields(JointSlot* s) {
  // Until a step length is known, 0.02 s stands in. At that length a motor torque of 10 N*m
  // becomes an impulse cap of 0.2.
  const float dt = last_dt > 0 ? last_dt : 0.02f;
  if (auto* h = dynamic_cast<HingeJoint*>(s->joint)) {
    auto& c = static_cast<btHingeConstraint&>(*s->constraint);
    if (h->use_limits)
      // Bullet's last factor is the bounce off the limit (1: all of it).
      c.setLimit(glm::radians(std::max(-180.0f, h->min_angle)),
                 glm::radians(std::min(180.0f, h->max_angle)), 0.9f, 0.3f,
                 std::clamp(h->limit_bounciness, 0.0f, 1.0f));
    else
      c.setLimit(1.0f, -1.0f);  // lower above upper: free
    // Bullet caps the motor by impulse per step.
    c.enableAngularMotor(h->use_motor, glm::radians(h->motor_speed),
                         std::max(0.0f, h->motor_max_torque) * dt);
  } else if (auto* ct = dynamic_cast<ConeTwistJoint*>(s->joint)) {
    auto& c = static_cast<btConeTwistConstraint&>(*s->constraint);
    c.setLimit(glm::radians(std::max(0.0f, ct->swing_limit_1)),
               glm::radians(std::max(0.0f, ct->swing_limit_2)),
               glm::radians(std::max(0.0f, ct->twist_limit)));
  }
  // Zeroes the feedback, so a step in which the solver leaves this joint out, as with sleeping
  // bodies, doesn't show an old load.
  s->feedback = btJointFeedback();
}

void PhysicsWorld::Impl::checkJointBreaks() {
  for (auto& slot : joints) {
    JointSlot* s = slot.get();
    if (!s->constraint) continue;
    Joint& j = *s->joint;
    const btRigidBody& a = *s->a->body;
    const Vec3 force = detail::gl(s->feedback.m_appliedForceBodyA);
    // Bullet reports torque about the centre of mass; the force acting at
    // the anchor is part of it, and is not a twist of the joint.
    const btTransform fa = detail::bt(s->frame_a.position - s->a->com_offset, s->frame_a.rotation);
    // From the centre of mass to the anchor in world axes. With a lever of 0.5 along x and a force
    // of 10 along y, 5 N*m about z comes off the reported torque.
    const Vec3 lever = detail::gl((a.getCenterOfMassTransform() * fa).getOrigin() -
                                  a.getCenterOfMassPosition());
    const Vec3 torque = detail::gl(s->feedback.m_appliedTorqueBodyA) - glm::cross(lever, force);
    // Stored before the test, so a broken joint still reports the load that broke it.
    j.force_ = force;
    j.torque_ = torque;
    // The comparison is strict, so the default thresholds of infinity are never exceeded.
    if (glm::length(force) > j.break_force || glm::length(torque) > j.break_torque) {
      // syncJoints() skips broken joints, which is what keeps this one from being connected again.
      j.broken_ = true;
      disconnect(s);
    }
  }
}

// --- scene data -------------------------------------------------------------------

namespace {
template <class T>
void jointFields(TypeBuilder<T>& t) {
  // A pointer to an inherited member has type `Joint::*`; the casts turn it into `T::*` to match
  // the builder of the derived type.
  t.field("connected_body", static_cast<Handle<RigidBody> T::*>(&Joint::connected_body));
  t.field("anchor", static_cast<Vec3 T::*>(&Joint::anchor));
  t.field("axis", static_cast<Vec3 T::*>(&Joint::axis));
  t.field("break_force", static_cast<float T::*>(&Joint::break_force));
  t.field("break_torque", static_cast<float T::*>(&Joint::break_torque));
  t.field("enable_collision", static_cast<bool T::*>(&Joint::enable_collision));
  t.field("auto_rest_pose", static_cast<bool T::*>(&Joint::auto_rest_pose));
  t.field("connected_anchor", static_cast<Vec3 T::*>(&Joint::connected_anchor));
  t.field("rest_rotation", static_cast<Quat T::*>(&Joint::rest_rotation));
}
}  // namespace

ENGINE_REGISTER(HingeJoint) {
  jointFields(t);
  t.field("use_limits", &HingeJoint::use_limits);
  t.field("min_angle", &HingeJoint::min_angle);
  t.field("max_angle", &HingeJoint::max_angle);
  t.field("limit_bounciness", &HingeJoint::limit_bounciness);
  t.field("use_motor", &HingeJoint::use_motor);
  t.field("motor_speed", &HingeJoint::motor_speed);
  t.field("motor_max_torque", &HingeJoint::motor_max_torque);
}

ENGINE_REGISTER(ConeTwistJoint) {
  jointFields(t);
  t.field("swing_limit_1", &ConeTwistJoint::swing_limit_1);
  t.field("swing_limit_2", &ConeTwistJoint::swing_limit_2);
  t.field("twist_limit", &ConeTwistJoint::twist_limit);
}

ENGINE_REGISTER(FixedJoint) { jointFields(t); }

}  // namespace engine

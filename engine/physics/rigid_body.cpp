/*
 * Lets callers read and drive a body's motion whether or not its Bullet body exists yet. Most
 * calls ask live for the Bullet body and use it directly; without one, velocities are kept in the
 * pending fields. Lasting forces and torques are only summed in force_ and torque_, while impulses
 * and velocity changes act at once. Setting a velocity or adding a force does nothing on a
 * kinematic body. onEnable enters the physics world, and onDisable or the destructor leaves it if
 * a slot is still held.
 */
#include "engine/physics/rigid_body.h"

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/internal/world_impl.h"

namespace engine {

namespace {

// The Bullet body, made now if the body was added this frame.
btRigidBody* live(detail::BodySlot* slot, PhysicsWorld* physics) {
  // A sync is forced when the body is new or its structure changed, so even a getter such as
  // velocity can trigger one. The slot is checked again afterwards because there may still be no
  // Bullet body, and callers must handle null.
  if (slot && (!slot->in_bullet || slot->structure_dirty) && physics) physics->impl().ensureSynced();
  return slot && slot->in_bullet && slot->body ? slot->body.get() : nullptr;
}

Vec3 unfrozen(const Vec3& v, int constraints, int fx, int fy, int fz) {
  return Vec3(constraints & fx ? 0.0f : v.x, constraints & fy ? 0.0f : v.y,
              constraints & fz ? 0.0f : v.z);
}

}  // namespace

RigidBody::~RigidBody() {
  if (physics_ && slot_) physics_->removeBody(this);
}

void RigidBody::onEnable() {
  PhysicsWorld* p = world().system<PhysicsWorld>();
  if (!p) {
    // The flag is shared by all bodies, so the warning appears once per process and names only the
    // first body affected.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      Log::warning("Physics: rigid body on '" + object().path() +
                   "' but the world has no physics (call installPhysics at start-up)");
    return;
  }
  physics_ = p;
  p->addBody(this);
}

void RigidBody::onDisable() {
  if (physics_ && slot_) physics_->removeBody(this);
}

Vec3 RigidBody::velocity() const {
  if (btRigidBody* b = live(slot_, physics_)) return detail::gl(b->getLinearVelocity());
  return pending_velocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
  const Vec3 kept = unfrozen(v, constraints, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
  if (is_kinematic) return;  // a kinematic body's velocity comes from its motion
  if (btRigidBody* b = live(slot_, physics_)) {
    b->setLinearVelocity(detail::bt(kept));
    // Bullet does not move a sleeping body, so a non-zero velocity has to wake it; setting zero
    // lets a sleeper rest.
    if (glm::length(kept) > 0) b->activate(true);
  } else {
    pending_velocity_ = kept;
  }
}

Vec3 RigidBody::angularVelocity() const {
  if (btRigidBody* b = live(slot_, physics_)) return detail::gl(b->getAngularVelocity());
  return pending_angular_velocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  Vec3 kept = unfrozen(w, constraints, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
  const float len = glm::length(kept);
  // Scaling the whole vector keeps the spin axis. With a limit of 7, (0, 14, 0) is multiplied by
  // 0.5 and becomes (0, 7, 0). Frozen axes are cleared first, so they do not count towards the
  // length.
  if (len > max_angular_velocity && len > 0) kept *= max_angular_velocity / len;
  if (is_kinematic) return;
  if (btRigidBody* b = live(slot_, physics_)) {
    b->setAngularVelocity(detail::bt(kept));
    if (len > 0) b->activate(true);
  } else {
    pending_angular_velocity_ = kept;
  }
}

Vec3 RigidBody::getPointVelocity(const Vec3& p) const {
  // Bullet expects an offset from the centre of mass in world axes, not a world point, and adds
  // the spin's share for that offset.
  if (btRigidBody* b = live(slot_, physics_))
    return detail::gl(b->getVelocityInLocalPoint(detail::bt(p) - b->getCenterOfMassPosition()));
  return pending_velocity_;
}

void RigidBody::addForce(const Vec3& f, ForceMode mode) {
  if (is_kinematic) return;
  btRigidBody* b = live(slot_, physics_);
  // mass is a public field and may hold zero, so a floor keeps the division below finite.
  const float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force:
      force_ += f;
      break;
    case ForceMode::Acceleration:
      // Stored as a force, so that mass cancels out later: an acceleration of 3 on a mass of 2 is
      // added as 6 N.
      force_ += f * m;
      break;
    case ForceMode::Impulse:
      if (b) {
        b->activate(true);
        b->applyCentralImpulse(detail::bt(f));
      } else {
        pending_velocity_ += f / m;
      }
      break;
    case ForceMode::VelocityChange:
      if (b) {
        b->activate(true);
        // applyCentralImpulse applies the linear factor itself, but setLinearVelocity does not, so
        // it is multiplied in here to keep blocked axes still.
        b->setLinearVelocity(b->getLinearVelocity() + detail::bt(f) * b->getLinearFactor());
      } else {
        pending_velocity_ += f;
      }
      break;
  }
}

void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) {
  addForce(object().rotation() * f, mode);
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
  if (is_kinematic) return;
  btRigidBody* b = live(slot_, physics_);
  switch (mode) {
    case ForceMode::Force:
      torque_ += t;
      break;
    case ForceMode::Acceleration:
      if (b)
        torque_ += detail::gl(b->getInvInertiaTensorWorld().inverse() * detail::bt(t));
      break;
    case ForceMode::Impulse:
      if (b) {
        b->activate(true);
        b->applyTorqueImpulse(detail::bt(t));
      }
      break;
    case ForceMode::VelocityChange:
      if (b) {
        b->activate(true);
        b->setAngularVelocity(b->getAngularVelocity() + detail::bt(t) * b->getAngularFactor());
      } else {
        pending_angular_velocity_ += t;
      }
      break;
  }
}

void RigidBody::addRelativeTorque(const Vec3& t, ForceMode mode) {
  addTorque(object().rotation() * t, mode);
}

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
  if (is_kinematic) return;
  const Vec3 arm = p - worldCenterOfMass();
  switch (mode) {
    case ForceMode::Force:
      force_ += f;
      // A force off the centre also turns the body: arm (1, 0, 0) with force (0, 0, 2) adds a
      // torque of (0, -2, 0).
      torque_ += glm::cross(arm, f);
      break;
    case ForceMode::Acceleration:
      // Scaling by mass turns the acceleration into a force, so the Force case handles both the
      // push and the turn. VelocityChange reuses Impulse in the same way.
      addForceAtPosition(f * std::max(mass, 1e-4f), p, ForceMode::Force);
      break;
    case ForceMode::Impulse:
      if (btRigidBody* b = live(slot_, physics_)) {
        b->activate(true);
        b->applyImpulse(detail::bt(f), detail::bt(arm));
      } else {
        pending_velocity_ += f / std::max(mass, 1e-4f);
      }
      break;
    case ForceMode::VelocityChange:
      addForceAtPosition(f * std::max(mass, 1e-4f), p, ForceMode::Impulse);
      break;
  }
}

Vec3 RigidBody::centerOfMass() const {
  if (!automatic_center_of_mass) return center_of_mass_;
  // com_offset is turned by the object's rotation but not scaled, so it goes out to world space
  // and back to become a true local point.
  if (slot_) return object().inverseTransformPoint(object().position() +
                                                   object().rotation() * slot_->com_offset);
  return Vec3(0.0f);
}

void RigidBody::setCenterOfMass(const Vec3& local) {
  center_of_mass_ = local;
  automatic_center_of_mass = false;
}

Vec3 RigidBody::worldCenterOfMass() const {
  if (btRigidBody* b = live(slot_, physics_))
    if (slot_->version == object().transformVersion()) return detail::gl(b->getCenterOfMassPosition());
  return object().transformPoint(centerOfMass());
}

void RigidBody::movePosition(const Vec3& p) { object().setPosition(p); }
void RigidBody::moveRotation(const Quat& q) { object().setRotation(q); }

bool RigidBody::isSleeping() const {
  btRigidBody* b = live(slot_, physics_);
  return b && !is_kinematic && !b->isActive();
}

void RigidBody::wakeUp() {
  if (btRigidBody* b = live(slot_, physics_)) b->activate(true);
}

void RigidBody::sleep() {
  btRigidBody* b = live(slot_, physics_);
  if (!b || is_kinematic) return;
  // Both velocities are cleared first, so that the body does not resume its old motion when
  // something wakes it.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->setActivationState(ISLAND_SLEEPING);
}

ENGINE_REGISTER(RigidBody) {
  // Only public settings are registered; velocities and summed forces are run-time state and stay
  // out.
  t.field("mass", &RigidBody::mass);
  t.field("drag", &RigidBody::drag);
  t.field("angular_drag", &RigidBody::angular_drag);
  t.field("use_gravity", &RigidBody::use_gravity);
  t.field("is_kinematic", &RigidBody::is_kinematic);
  t.field("constraints", &RigidBody::constraints);
  t.field("collision_detection", &RigidBody::collision_detection);
  t.field("max_angular_velocity", &RigidBody::max_angular_velocity);
  t.field("automatic_center_of_mass", &RigidBody::automatic_center_of_mass);
}

}  // namespace engine

/*
 * Ties scene colliders to the physics world and describes their shapes to it. Enabling a collider
 * hands it to the PhysicsWorld, disabling or destroying it takes it out again, and field writes in
 * between mark its slot for the next sync. The slot is the shared link: while slot_ is null the
 * collider is not registered, and the queries here fall back to a plain answer.
 */
#include "engine/physics/collider.h"

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/internal/collider_fields.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

Collider::~Collider() {
  if (physics_ && slot_) physics_->removeCollider(this);
}

void Collider::onEnable() {
  PhysicsWorld* p = world().system<PhysicsWorld>();
  if (!p) {
    // One flag serves every collider, and exchange lets a single caller see false, so a scene full
    // of colliders logs this once.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      Log::warning("Physics: collider on '" + object().path() +
                   "' but the world has no physics (call installPhysics at start-up)");
    return;
  }
  physics_ = p;
  p->addCollider(this);
}

void Collider::onDisable() {
  if (physics_ && slot_) physics_->removeCollider(this);
}

// Only marks the slot; Bullet keeps the old values until a sync. Without a slot there is nothing
// to mark.
void Collider::fieldChanged() {
  if (physics_ && slot_) physics_->impl().markDirty(slot_);
}

RigidBody* Collider::attachedRigidbody() const {
  return slot_ && slot_->body ? slot_->body->rb : nullptr;
}

Bounds Collider::bounds() const {
  Bounds out;
  if (!slot_) {
    out.min = out.max = object().position();
    return out;
  }
  // Applies pending changes first, so bounds read straight after a size write already show the new
  // size.
  physics_->impl().ensureSynced();
  btVector3 lo, hi;
  const detail::ColliderSlot* s = slot_;
  if (s->object && s->shape) {
    s->shape->getAabb(s->object->getWorldTransform(), lo, hi);
  } else if (s->body && s->body->body && s->child_index >= 0) {
    // A solid on a body has no collision object of its own, so its world pose is the body's
    // transform times its child transform in the compound.
    const btCompoundShape& c = *s->body->compound;
    s->shape->getAabb(s->body->body->getWorldTransform() * c.getChildTransform(s->child_index), lo,
                      hi);
  } else {
    // Registered but with no Bullet shape to measure, as for a wheel: a zero-size box at the
    // centre.
    out.min = out.max = object().transformPoint(center.get());
    return out;
  }
  out.min = detail::gl(lo);
  out.max = detail::gl(hi);
  return out;
}

detail::ShapeDesc BoxCollider::shapeDesc() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeDesc::Kind::Box;
  d.size = size;
  return d;
}

detail::ShapeDesc SphereCollider::shapeDesc() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeDesc::Kind::Sphere;
  d.radius = radius;
  return d;
}

detail::ShapeDesc CapsuleCollider::shapeDesc() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeDesc::Kind::Capsule;
  d.radius = radius;
  d.height = height;
  d.direction = direction;
  return d;
}

ENGINE_REGISTER(BoxCollider) {
  detail::colliderFields(t);
  t.field("size", &BoxCollider::size);
}

ENGINE_REGISTER(SphereCollider) {
  detail::colliderFields(t);
  t.field("radius", &SphereCollider::radius);
}

ENGINE_REGISTER(CapsuleCollider) {
  detail::colliderFields(t);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
}

}  // namespace engine

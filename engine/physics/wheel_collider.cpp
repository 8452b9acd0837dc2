/*
 * Reports a wheel's state as the last physics step left it, and registers its settings by name.
 * PhysicsWorld::Impl::simulateWheels writes the ground hit, extension and spin; the getters here
 * only read them. The pose also follows the object's present transform and steer_angle.
 */
#include "engine/physics/wheel_collider.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/physics/internal/collider_fields.h"

namespace engine {

Object* WheelHit::object() const { return collider ? collider->gameObject() : nullptr; }

// On false, `hit` keeps whatever the caller had in it.
bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_ || !inPhysicsWorld()) return false;
  hit = hit_;
  return true;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Object& o = object();
  const Quat q = o.rotation();
  // Before its first step a wheel hangs at full extension.
  const float extension = extension_valid_ ? extension_ : std::max(0.0f, suspension_distance);
  position = o.transformPoint(center.get()) - (q * kUp) * extension;
  // Applied right to left: spin about the axle first, then steering, which turns the axle too.
  // Swapped, a steered wheel would wobble as it rolls.
  rotation = q * glm::angleAxis(glm::radians(steer_angle), kUp) * glm::angleAxis(spin_angle_, kRight);
}

float WheelCollider::rpm() const { return spin_ * 60.0f / (2.0f * 3.14159265f); }

// With 0.3 of travel and an extension of 0.1 this gives about 0.67; no travel gives 0 instead of
// dividing by zero.
float WheelCollider::compression() const {
  if (suspension_distance <= 0) return 0.0f;
  const float extension = extension_valid_ ? extension_ : suspension_distance;
  return 1.0f - extension / suspension_distance;
}

// Carries no sizes: simulateWheels reads radius and travel from the wheel itself.
detail::ShapeDesc WheelCollider::shapeDesc() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeDesc::Kind::Wheel;
  return d;
}

ENGINE_REGISTER(WheelCollider) {
  // `center` belongs to Collider, so its member pointer is cast to match the WheelCollider ones
  // below.
  t.field("center", static_cast<ColliderField<Vec3> WheelCollider::*>(&Collider::center));
  t.field("radius", &WheelCollider::radius);
  t.field("mass", &WheelCollider::mass);
  t.field("suspension_distance", &WheelCollider::suspension_distance);
  t.field("spring", &WheelCollider::spring);
  t.field("damper", &WheelCollider::damper);
  t.field("forward_friction", &WheelCollider::forward_friction);
  t.field("sideways_friction", &WheelCollider::sideways_friction);
  t.field("wheel_damping_rate", &WheelCollider::wheel_damping_rate);
  t.field("motor_torque", &WheelCollider::motor_torque);
  t.field("brake_torque", &WheelCollider::brake_torque);
  t.field("steer_angle", &WheelCollider::steer_angle);
}

}  // namespace engine

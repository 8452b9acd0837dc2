#pragma once
// Joints: a constraint between the rigid body on the joint's own object and
// `connected_body` (a body on another object), or the world when that is not
// set. For doors (a hinge with limits), ragdolls (cone-twist shoulders and
// hips, hinge elbows and knees) and things welded together (fixed).
//
// The joint is made the first physics step at which both bodies are in the
// physics world, from the poses they have then: the anchor and axis are given
// in the joint's object's local space, and the connected body is held where it
// stands relative to them, so the rest pose is the pose at that step and a
// hinge's angle counts from it (unless auto_rest_pose is off: then the rest
// pose is the one given). It lives while both bodies do: deactivating or
// destroying either side takes the constraint out at once (the other body goes
// on freely), and it comes back, with the same rest pose, when both are there
// again. A connected body that was set and is gone never ties the joint to the
// world instead.
//
// Limits, motor and break thresholds are read every step. After a step whose
// force on the joint was above break_force (or torque about the anchor above
// break_torque) the joint breaks for good: broken() turns true and the bodies
// part.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

class RigidBody;
namespace detail {
struct JointSlot;
}

class Joint : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  Handle<RigidBody> connected_body;  // the other side; empty: the world
  Vec3 anchor{0.0f};                 // pivot in this object's local space, units
  Vec3 axis{1.0f, 0.0f, 0.0f};       // local: hinge axis, cone-twist twist axis
  float break_force = kInfinity;     // N
  float break_torque = kInfinity;    // N*m, about the anchor
  bool enable_collision = false;     // the two bodies collide with each other
  // The rest pose, given instead of taken from the poses at the connecting
  // step (ragdolls: limits count from the bind pose, whatever pose the
  // limbs are in when they go limp). connected_anchor is the pivot in the
  // connected body's object space (world space without one), rest_rotation
  // this object's rotation relative to that object at rest.
  bool auto_rest_pose = true;
  Vec3 connected_anchor{0.0f};
  Quat rest_rotation{1, 0, 0, 0};

  ~Joint() override;

  // Whether the constraint is in the physics world now.
  bool connected() const;
  bool broken() const { return broken_; }
  // Force and torque (about the anchor) the joint put on this object's body
  // in the last step: N, N*m, world axes.
  Vec3 currentForce() const { return force_; }
  Vec3 currentTorque() const { return torque_; }

  void onEnable() override;
  void onDisable() override;

  enum class Kind : uint8_t { Hinge, ConeTwist, Fixed };
  virtual Kind kind() const = 0;

 protected:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  detail::JointSlot* slot_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
  bool broken_ = false;
  Vec3 force_{0.0f};
  Vec3 torque_{0.0f};
};

// Turns about `axis` through `anchor`. The angle is 0 at the rest pose and
// positive when this body has turned about `axis` by the right-hand rule
// (counter-clockwise seen from the axis tip) relative to the other side.
class HingeJoint : public Joint {
 public:
  bool use_limits = false;
  float min_angle = -90.0f;       // degrees, >= -180
  float max_angle = 90.0f;        // degrees, <= 180
  float limit_bounciness = 0.0f;  // 0..1: share of its speed kept when it meets a limit
  bool use_motor = false;
  float motor_speed = 0.0f;       // degrees/s the motor turns towards
  float motor_max_torque = 0.0f;  // N*m the motor may use

  // Degrees from the rest pose; 0 while not connected.
  float angle() const;
  Kind kind() const override { return Kind::Hinge; }
};

// A ball joint whose swing away from `axis` stays inside a cone and whose
// twist about it stays within a range: shoulders, hips, necks.
class ConeTwistJoint : public Joint {
 public:
  float swing_limit_1 = 45.0f;  // degrees, cone half-angle in one direction across `axis`
  float swing_limit_2 = 45.0f;  // degrees, cone half-angle in the other direction
  float twist_limit = 20.0f;    // degrees either way about `axis`

  Kind kind() const override { return Kind::ConeTwist; }
};

// Holds the two bodies (or the body and the world) at their rest pose.
class FixedJoint : public Joint {
 public:
  Kind kind() const override { return Kind::Fixed; }
};

}  // namespace engine

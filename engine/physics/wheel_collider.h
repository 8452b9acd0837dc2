#pragma once
// A wheel of a vehicle body: a ray-cast suspension with tyre friction, placed
// on an object below the body's object. The wheel hangs down the object's -y
// axis from `center` by up to `suspension_distance`; forward is the object's
// +z turned by `steer_angle` about its y axis.
//
// Each physics step, before the body moves, the wheel casts a ray for the
// ground (ignoring its own body and trigger volumes), pushes the body up with
// its spring and damper, drives it with motor_torque / radius, brakes with up
// to brake_torque / radius, and holds it sideways, all within the grip of the
// tyre (friction x load). A brake stronger than the tyre's grip locks the
// wheel: rpm() is 0 while the tyre slides, and the slide leaves little grip
// across it.
#include "engine/physics/collider.h"

namespace engine {

class Object;

// What a wheel stands on.
struct WheelHit {
  Vec3 point{0.0f};            // world contact point on the ground
  Vec3 normal{0.0f, 1.0f, 0.0f};  // ground normal
  Vec3 forward_dir{0.0f, 0.0f, 1.0f};   // rolling direction along the ground
  Vec3 sideways_dir{1.0f, 0.0f, 0.0f};  // across the tyre
  float force = 0.0f;          // N, suspension force on the ground
  float forward_slip = 0.0f;   // -1..1: traction used for driving (+) or braking (-)
  float sideways_slip = 0.0f;  // -1..1: lateral grip used
  Collider* collider = nullptr;
  Object* object() const;
};

class WheelCollider : public Collider {
 public:
  // --- scene data ---------------------------------------------------------
  float radius = 0.5f;               // units
  float mass = 20.0f;                // kg, for spinning the wheel in the air
  float suspension_distance = 0.3f;  // units of travel below `center`
  float spring = 35000.0f;           // N per unit of compression
  float damper = 4500.0f;            // N per unit/s of compression speed
  float forward_friction = 1.0f;     // grip along the tyre, x load
  float sideways_friction = 1.0f;    // grip across the tyre, x load
  float wheel_damping_rate = 0.25f;  // N*m slowing a free wheel
  float motor_torque = 0.0f;         // N*m, + drives forward
  float brake_torque = 0.0f;         // N*m, >= 0
  float steer_angle = 0.0f;          // degrees about the wheel's up axis, + turns right

  // --- results of the last step --------------------------------------------
  bool isGrounded() const { return grounded_; }
  // False when the wheel does not touch the ground.
  bool getGroundHit(WheelHit& hit) const;
  // World pose of the wheel's centre (suspension and spin applied), for the
  // visible wheel.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  float rpm() const;               // turns per minute, + rolling forward
  float compression() const;       // 0 fully extended .. 1 fully compressed

  detail::ShapeDesc shapeDesc() const override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  bool grounded_ = false;
  WheelHit hit_;
  float extension_ = 0.0f;   // units below the mount, 0..suspension_distance
  float spin_ = 0.0f;        // rad/s about the axle
  float spin_angle_ = 0.0f;  // rad
  bool extension_valid_ = false;
};

}  // namespace engine

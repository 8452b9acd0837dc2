#pragma once
// A rigid body: gives its object (and the colliders on it and below it, down
// to the next body) mass, velocity and a place in the simulation. Dynamic
// bodies are moved by the physics step, which writes their pose back to the
// object after each step. Kinematic bodies are moved by code (set the
// object's position or use movePosition); they push dynamic bodies and fire
// triggers, and their velocity is measured from their motion.
//
// Fields are read every physics step, so writing them at run time takes
// effect at the next step. Velocities, forces and the centre of mass go
// through the methods.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodySlot;
}

enum class ForceMode {
  Force,           // N, applied over the next physics step
  Acceleration,    // units/s^2 over the next step, whatever the mass
  Impulse,         // N*s, at once (seen by the next step)
  VelocityChange,  // units/s, at once, whatever the mass
};

enum class CollisionDetection {
  Discrete = 0,
  Continuous = 1,  // swept against everything: fast bodies do not tunnel
};

// Freeze flags for `constraints`, in world axes.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 1 << 1,
  kFreezePositionY = 1 << 2,
  kFreezePositionZ = 1 << 3,
  kFreezeRotationX = 1 << 4,
  kFreezeRotationY = 1 << 5,
  kFreezeRotationZ = 1 << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class RigidBody : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  float mass = 1.0f;                  // kg, > 0
  float drag = 0.0f;                  // 1/s: linear velocity lost per second, v /= 1 + drag*dt
  float angular_drag = 0.05f;         // 1/s, the same for rotation
  bool use_gravity = true;
  bool is_kinematic = false;
  int constraints = kFreezeNone;      // RigidbodyConstraints bits
  int collision_detection = int(CollisionDetection::Discrete);
  float max_angular_velocity = 7.0f;  // rad/s, spin is clamped to it
  bool automatic_center_of_mass = true;  // centroid of the solid colliders

  ~RigidBody() override;

  // --- velocity -----------------------------------------------------------
  Vec3 velocity() const;                 // units/s
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;          // rad/s, world axes
  void setAngularVelocity(const Vec3& w);
  // Velocity of the body at a world point (includes the spin).
  Vec3 getPointVelocity(const Vec3& world_point) const;
  float speed() const { return glm::length(velocity()); }

  // --- forces -------------------------------------------------------------
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& local_force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const Vec3& local_torque, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& world_point,
                          ForceMode mode = ForceMode::Force);

  // --- centre of mass -----------------------------------------------------
  // In the object's local space (like a child's local position). Setting it
  // turns automatic_center_of_mass off.
  Vec3 centerOfMass() const;
  void setCenterOfMass(const Vec3& local);
  void resetCenterOfMass() { automatic_center_of_mass = true; }
  Vec3 worldCenterOfMass() const;

  // --- kinematic motion ---------------------------------------------------
  // Moves a kinematic body (or teleports a dynamic one) to this pose; the
  // next step measures the kinematic velocity from it.
  void movePosition(const Vec3& p);
  void moveRotation(const Quat& q);

  // --- sleep --------------------------------------------------------------
  bool isSleeping() const;
  void wakeUp();
  void sleep();

  bool inPhysicsWorld() const { return slot_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;

  // Kept while the body is not in the physics world (inactive object), and
  // applied when it enters.
  Vec3 pending_velocity_{0.0f};
  Vec3 pending_angular_velocity_{0.0f};
  Vec3 center_of_mass_{0.0f};   // used when automatic_center_of_mass is off
  // Accumulated for the next step.
  Vec3 force_{0.0f};            // N
  Vec3 torque_{0.0f};           // N*m
  detail::BodySlot* slot_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
};

}  // namespace engine

#pragma once
// Colliders: the shapes of scene objects for the physics world. A collider on
// an object, or below it, with a RigidBody is part of that body (the nearest
// body up the hierarchy owns it); a collider without a body above it is
// static. A trigger collider (is_trigger) is a volume that reports what enters,
// stays and leaves, and never pushes anything.
//
// Fields are read every physics step: changing size, centre, radius, height,
// direction, is_trigger or the material at run time takes effect at the next
// step (or the next query). Shapes follow the object's world scale.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
struct Bounds;
struct CollisionMesh;

namespace detail {
struct ColliderSlot;

// What a collider's shape is made of, compared each step to see a change.
struct ShapeDesc {
  enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh, ConvexMesh, Wheel };
  Kind kind = Kind::Box;
  Vec3 size{1.0f};   // box: full size
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // capsule axis: 0 x, 1 y, 2 z
  const CollisionMesh* mesh = nullptr;
  uint64_t mesh_revision = 0;
  bool operator==(const ShapeDesc&) const = default;
};
}  // namespace detail

// World-space axis-aligned box.
struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool contains(const Vec3& p) const {
    return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max));
  }
};

class Collider : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  bool is_trigger = false;
  Vec3 center{0.0f};        // shape centre in the object's local space
  float friction = 0.6f;    // 0..1; two colliders combine as the geometric mean
  float bounciness = 0.0f;  // 0..1 restitution; combined as the geometric mean

  ~Collider() override;

  // The body this collider belongs to (its own object's or the nearest one
  // above it), or null for a static collider. Valid while the collider is
  // enabled in an active object.
  RigidBody* attachedRigidbody() const;
  // World-space bounds of the shape; empty (zero box at the position) while
  // the collider is not in the physics world.
  Bounds bounds() const;
  // Whether the collider is in the physics world (enabled, object active,
  // physics installed).
  bool inPhysicsWorld() const { return slot_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

  // Internal: the shape description compared each step.
  virtual detail::ShapeDesc shapeDesc() const = 0;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  detail::ColliderSlot* slot_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
};

}  // namespace engine

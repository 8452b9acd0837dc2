#pragma once
// Colliders: the shapes of scene objects for the physics world. A collider on
// an object, or below it, with a RigidBody is part of that body (the nearest
// body up the hierarchy owns it); a collider without a body above it is
// static. A trigger collider (is_trigger) is a volume that reports what enters,
// stays and leaves, and never pushes anything.
//
// Changing size, centre, radius, height, direction, is_trigger or the
// material at run time takes effect at the next step (or the next query), as
// does moving, scaling or re-parenting the object or changing its layer.
// Shapes follow the object's world scale. A step looks only at colliders that
// changed: those fields tell the physics world when they are written (see
// ColliderField), the object tells it when it moves, so thousands of static
// colliders that nothing touches cost nothing.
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

class Collider;

// A collider field that tells the physics world when code writes a new value.
// It reads and writes like the plain value: `box->size = {1, 2, 1};`,
// `Vec3 s = box->size;`, `box->size->x`, `box->size.get()` (where a template
// such as std::max needs the plain type).
template <class T>
class ColliderField {
 public:
  ColliderField(Collider* owner, T value) : owner_(owner), value_(std::move(value)) {}
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
  ColliderField& operator=(const T& v) {
    if (!(v == value_)) {
      value_ = v;
      notify();
    }
    return *this;
  }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  void notify();
  Collider* owner_;
  T value_;
};

class Collider : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  ColliderField<bool> is_trigger{this, false};
  ColliderField<Vec3> center{this, Vec3(0.0f)};  // shape centre in the object's local space
  ColliderField<float> friction{this, 0.6f};     // 0..1; two colliders combine as the geometric mean
  ColliderField<float> bounciness{this, 0.0f};   // 0..1 restitution; combined as the geometric mean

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

  // Internal: the shape description, compared with what Bullet was built
  // from when the collider changed.
  virtual detail::ShapeDesc shapeDesc() const = 0;
  // Internal: a field or the shape changed; the next sync looks at it.
  void fieldChanged();

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  detail::ColliderSlot* slot_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
};

template <class T>
void ColliderField<T>::notify() {
  owner_->fieldChanged();
}

}  // namespace engine

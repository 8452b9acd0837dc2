#pragma once
// Triangle-mesh colliders. A non-convex mesh is for static geometry (ground,
// buildings, the collision copy of a vehicle body) and kinematic bodies; a
// dynamic body takes only convex meshes (`convex`, the hull of the vertices).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

namespace detail {
struct MeshCache;
}

// Triangles in a mesh's local space, three indices per triangle. Shared by
// every collider that uses the mesh; the acceleration tree is built once.
struct CollisionMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;

  CollisionMesh() = default;
  CollisionMesh(std::vector<Vec3> v, std::vector<uint32_t> i)
      : vertices(std::move(v)), indices(std::move(i)) {}
  size_t triangleCount() const { return indices.size() / 3; }
  // Empty, or indices that are not triangles or point past the vertices.
  bool valid() const;

  // Internal: Bullet's view of the mesh, made on first use.
  mutable std::shared_ptr<detail::MeshCache> cache;
};

// Meshes made by code (procedural buildings, vehicle bodies) under a name that
// scene data can refer to.
class CollisionMeshes {
 public:
  static void add(std::string name, std::shared_ptr<const CollisionMesh> mesh);
  static std::shared_ptr<const CollisionMesh> find(std::string_view name);
  static void remove(std::string_view name);
};

class MeshCollider : public Collider {
 public:
  // --- scene data: either a mesh by name or the triangles themselves -------
  std::string mesh;               // name in CollisionMeshes, or "" for the lists below
  std::vector<Vec3> vertices;     // local space
  std::vector<int> indices;       // three per triangle
  ColliderField<bool> convex{this, false};  // use the convex hull (needed on dynamic bodies)

  // Uses `m` from now on (shared, not copied).
  void setMesh(std::shared_ptr<const CollisionMesh> m);
  // Builds the mesh again from `mesh`, `vertices` and `indices` after they
  // were changed by code (they are read when the collider is enabled).
  void refreshMesh();
  const std::shared_ptr<const CollisionMesh>& sharedMesh() const { return mesh_; }

  void onEnable() override;
  detail::ShapeDesc shapeDesc() const override;

 private:
  std::shared_ptr<const CollisionMesh> mesh_;
  uint64_t revision_ = 0;
  bool set_by_code_ = false;
};

}  // namespace engine

/*
 * Keeps a process-wide library of named collision meshes and picks the mesh a MeshCollider uses.
 * That mesh comes from setMesh(), from the library by name, or from the collider's own lists, in
 * that order when the collider is enabled. Each change raises a revision and reports a field
 * change, and shapeDesc() passes the mesh and revision on.
 */
#include "engine/physics/mesh_collider.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/physics/internal/collider_fields.h"
#include "engine/physics/internal/world_impl.h"

namespace engine {

namespace {
// The transparent comparator lets find() take a string_view without building a string.
std::map<std::string, std::shared_ptr<const CollisionMesh>, std::less<>>& library() {
  static std::map<std::string, std::shared_ptr<const CollisionMesh>, std::less<>> meshes;
  return meshes;
}
}  // namespace

bool CollisionMesh::valid() const {
  if (vertices.empty() || indices.size() < 3 || indices.size() % 3 != 0) return false;
  for (uint32_t i : indices)
    if (i >= vertices.size()) return false;
  return true;
}

void CollisionMeshes::add(std::string name, std::shared_ptr<const CollisionMesh> mesh) {
  // Replaces an entry of the same name; colliders that hold the old mesh keep it until they
  // refresh.
  library()[std::move(name)] = std::move(mesh);
}

std::shared_ptr<const CollisionMesh> CollisionMeshes::find(std::string_view name) {
  auto it = library().find(name);
  return it == library().end() ? nullptr : it->second;
}

void CollisionMeshes::remove(std::string_view name) {
  auto it = library().find(name);
  // Drops only the library's reference, so colliders using the mesh are unaffected.
  if (it != library().end()) library().erase(it);
}

void MeshCollider::setMesh(std::shared_ptr<const CollisionMesh> m) {
  mesh_ = std::move(m);
  // Stops onEnable() from replacing this mesh with one built from the scene fields.
  set_by_code_ = true;
  ++revision_;
  fieldChanged();
}

void MeshCollider::refreshMesh() {
  set_by_code_ = false;
  if (!mesh.empty()) {
    mesh_ = CollisionMeshes::find(mesh);
    if (!mesh_)
      Log::warning("MeshCollider on '" + object().path() + "': no collision mesh named '" + mesh +
                   "'");
  } else if (!vertices.empty()) {
    std::vector<uint32_t> tris;
    tris.reserve(indices.size());
    // A negative index becomes the largest uint32_t, which valid() rejects as past the vertices.
    for (int i : indices) tris.push_back(i < 0 ? ~0u : uint32_t(i));
    mesh_ = std::make_shared<CollisionMesh>(vertices, std::move(tris));
  } else {
    mesh_.reset();
  }
  ++revision_;
  fieldChanged();
}

void MeshCollider::onEnable() {
  // Comes before the base call so that mesh_ is settled when the collider is enabled.
  if (!set_by_code_) refreshMesh();
  Collider::onEnable();
}

detail::ShapeDesc MeshCollider::shapeDesc() const {
  detail::ShapeDesc d;
  d.kind = convex ? detail::ShapeDesc::Kind::ConvexMesh : detail::ShapeDesc::Kind::Mesh;
  // A plain pointer: mesh_ remains the owner, so the description must not outlive the collider's
  // hold on it.
  d.mesh = mesh_.get();
  d.mesh_revision = revision_;
  return d;
}

ENGINE_REGISTER(MeshCollider) {
  detail::colliderFields(t);
  t.field("mesh", &MeshCollider::mesh);
  t.field("vertices", &MeshCollider::vertices);
  t.field("indices", &MeshCollider::indices);
  t.field("convex", &MeshCollider::convex);
}

}  // namespace engine

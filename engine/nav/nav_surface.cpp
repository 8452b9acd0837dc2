/*
 * Turns a world's colliders into the triangles and solid volumes that a navigation bake reads. The
 * walk starts at the roots with everything an obstacle, and an enabled NavSurface changes the area
 * for its own object and, if it says so, for those below. Each accepted collider is then reduced
 * to a box or a placed mesh. Surfaces that switch on or off just notify the NavSystem, which
 * gathers the geometry again later.
 */
#include "engine/nav/nav_surface.h"

#include <nlohmann/json.hpp>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

namespace {

using Kind = detail::ShapeDesc::Kind;

// The mesh a MeshCollider stands for, whether or not it has been enabled yet.
std::shared_ptr<const CollisionMesh> meshOf(const MeshCollider& m) {
  if (m.sharedMesh()) return m.sharedMesh();
  if (!m.mesh.empty()) return CollisionMeshes::find(m.mesh);
  if (m.vertices.empty()) return nullptr;
  std::vector<uint32_t> tris;
  // Any negative index becomes 0xffffffff, so it cannot pass for one of the mesh's real vertices.
  for (int i : m.indices) tris.push_back(i < 0 ? ~0u : uint32_t(i));
  return std::make_shared<CollisionMesh>(m.vertices, std::move(tris));
}

void addCollider(NavGeometry& g, const Collider& c, NavArea area) {
  const Object& o = c.object();
  const Vec3 pos = o.transformPoint(c.center);
  const Quat rot = o.rotation();
  // The absolute value keeps box sizes positive on a mirrored object: size 3 at scale -2 gives 6.
  const Vec3 scale = glm::abs(o.lossyScale());
  const detail::ShapeDesc d = c.shapeDesc();
  switch (d.kind) {
    case Kind::Box:
      g.addBox(pos, d.size * scale, rot, area);
      break;
    case Kind::Sphere: {
      const float r = d.radius * std::max(scale.x, std::max(scale.y, scale.z));
      g.addBox(pos, Vec3(2.0f * r), rot, area);  // the box round it: close enough for a bake
      break;
    }
    case Kind::Capsule: {
      const int axis = std::clamp(d.direction, 0, 2);
      // The radius follows the larger scale of the two cross axes, and the length is never less
      // than the diameter. With radius 0.5, height 2 along y and scale (3, 1, 1), r is 1.5 and the
      // box measures 3 on every side.
      float r = 0.0f;
      for (int k = 0; k < 3; ++k)
        if (k != axis) r = std::max(r, d.radius * scale[k]);
      Vec3 size(2.0f * r);
      size[axis] = std::max(d.height * scale[axis], 2.0f * r);
      g.addBox(pos, size, rot, area);
      break;
    }
    case Kind::Mesh:
    case Kind::ConvexMesh: {
      const auto* m = dynamic_cast<const MeshCollider*>(&c);
      auto mesh = m ? meshOf(*m) : nullptr;
      if (!mesh || !mesh->valid()) break;
      const Mat4 to_world = glm::scale(glm::translate(Mat4(1.0f), pos) * glm::mat4_cast(rot), scale);
      // Marks where this mesh's vertices begin, so that the volume below is built from them and
      // not from colliders gathered before.
      const size_t first = g.vertices.size();
      g.addMesh(mesh->vertices, mesh->indices, to_world, area);
      if (area == NavArea::Obstacle && d.kind == Kind::ConvexMesh)
        g.addVolume(std::vector<Vec3>(g.vertices.begin() + long(first), g.vertices.end()));
      break;
    }
    case Kind::Wheel:
      break;
  }
}

// Goes depth first. An early return drops the whole subtree, so colliders below an inactive object
// or a rigid body are left out too.
void collect(NavGeometry& g, const Object& o, NavArea area) {
  if (!o.activeSelf()) return;
  if (o.getComponent<RigidBody>()) return;  // moving things are not baked
  NavArea here = area;
  bool children_inherit = true;
  if (const NavSurface* s = o.getComponent<NavSurface>(); s && s->enabled()) {
    here = s->area;
    children_inherit = s->include_children;
  }
  for (Collider* c : o.getComponents<Collider>())
    if (c->enabled() && !c->is_trigger) addCollider(g, *c, here);
  // With include_children off, the children go back to Obstacle, not to the area inherited from
  // above.
  for (const Object* child : o.children())
    collect(g, *child, children_inherit ? here : NavArea::Obstacle);
}

// Scene data: "walkable" or "drivable".
struct NavAreaCodec {
  static bool read(const nlohmann::json& j, NavArea& v, LoadContext& ctx) {
    if (j == "walkable") return v = NavArea::Walkable, true;
    if (j == "drivable") return v = NavArea::Drivable, true;
    return ctx.fail("expected \"walkable\" or \"drivable\"");
  }
};

}  // namespace

template <>
struct FieldCodec<NavArea> {
  static const char* typeName() { return "navigation area"; }
  static bool read(FieldReader in, NavArea& v, LoadContext& ctx) { return NavAreaCodec::read(in.json(), v, ctx); }
  static void write(NavArea v, FieldWriter out) { out.string(v == NavArea::Drivable ? "drivable" : "walkable"); }
};

// This raises a flag that the next frame reads, so many surfaces enabled together cost one
// gathering.
void NavSurface::onEnable() {
  if (NavSystem* nav = world().system<NavSystem>()) nav->surfacesChanged();
}

void NavSurface::onDisable() {
  if (NavSystem* nav = world().system<NavSystem>()) nav->surfacesChanged();
}

NavGeometry collectNavGeometry(World& world) {
  NavGeometry g;
  for (const Object* root : world.roots())
    if (!root->destroyed()) collect(g, *root, NavArea::Obstacle);
  return g;
}

ENGINE_REGISTER(NavSurface) {
  t.field("area", &NavSurface::area);
  t.field("include_children", &NavSurface::include_children);
}

}  // namespace engine

/*
 * Keeps enabled mesh renderers in a shared list and works out the bounds and materials they are
 * drawn with. The render queue walks that list and calls worldSphere(), which falls through to
 * updateWorldSphere() only when the transform version or mesh id has changed. isVisible() is a
 * separate query that tests the mesh's box as well.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/component_list.h"
#include "engine/render/frustum.h"

namespace engine {

ENGINE_REGISTER(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("color", &MeshRenderer::color);
  t.field("texture", &MeshRenderer::texture);
  t.field("texture_scale", &MeshRenderer::texture_scale);
  t.field("emissive", &MeshRenderer::emissive);
  t.field("transparent", &MeshRenderer::transparent);
  t.field("lamps", &MeshRenderer::lamps);
  t.field("cast_shadows", &MeshRenderer::cast_shadows);
  t.field("max_distance", &MeshRenderer::max_distance);
  t.field("materials", &MeshRenderer::materials);
}

MeshRenderer::~MeshRenderer() { ComponentList<MeshRenderer>::remove(this, list_slot_); }
void MeshRenderer::onEnable() { ComponentList<MeshRenderer>::add(this, list_slot_); }
void MeshRenderer::onDisable() { ComponentList<MeshRenderer>::remove(this, list_slot_); }

Vec4 MeshRenderer::updateWorldSphere() const {
  const Mesh* m = mesh.mesh.get();
  const Object& o = object();
  const Mat4& w = o.localToWorld();
  if (!m) {
    sphere_ = Vec4(Vec3(w[3]), 0.0f);
  } else {
    const Vec3 c = Vec3(w * Vec4(m->bounds.center(), 1.0f));
    // The longest transformed axis scales the radius, so the sphere still encloses a mesh
    // stretched unevenly: scale (1, 2, 3) with radius 2 gives 6.
    const float s = std::sqrt(std::max({glm::dot(Vec3(w[0]), Vec3(w[0])),
                                        glm::dot(Vec3(w[1]), Vec3(w[1])),
                                        glm::dot(Vec3(w[2]), Vec3(w[2]))}));
    sphere_ = Vec4(c, m->bounds.radius() * s);
  }
  // worldSphere() compares these two keys. Id 0 stands for no mesh, so the zero-radius sphere is
  // cached too.
  sphere_version_ = o.transformVersion();
  sphere_mesh_ = m ? m->id : 0;
  return sphere_;
}

Material MeshRenderer::materialFor(size_t submesh) const {
  // With two materials, submesh 1 takes materials[1] and submesh 2 the renderer's own fields.
  if (submesh < materials.size()) return materials[submesh];
  return Material{color, texture, texture_scale, emissive, transparent, lamps};
}

bool MeshRenderer::isVisible() const {
  const Mesh* m = mesh.mesh.get();
  if (!m || !isActiveAndEnabled()) return false;
  return visibleToAnyCamera(world(), worldSphere(), WorldBox::of(object().localToWorld(), m->bounds),
                            object().layer());
}

}  // namespace engine

#pragma once
// Draws a mesh of the content library (or one set from code) at its object's
// pose with a simple material. Renderers that share a mesh, a texture and
// the transparency flag are drawn together in one instanced call, whatever
// their colours.
//
// Scene data:
//   {"type": "MeshRenderer", "mesh": "building", "color": "#c8b89a",
//    "texture": "facade_office", "texture_scale": 12, "emissive": [0, 0, 0],
//    "transparent": false, "lamps": 1, "cast_shadows": true}
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

class MeshRenderer : public Behaviour {
 public:
  MeshRef mesh;
  Color color{1, 1, 1, 1};        // multiplies the mesh's paintable parts; alpha used when transparent
  TextureRef texture;             // rgb: albedo; alpha: glow mask (lit windows at night)
  float texture_scale = 0.0f;     // m per texture repeat, mapped on the object's faces; 0 = mesh uv
  Color emissive{0, 0, 0, 1};     // light the surface gives off (rgb)
  bool transparent = false;       // blended with color.a, drawn after opaque things
  float lamps = 1.0f;             // brightness of the mesh's own lamps (headlights), 0..4
  bool cast_shadows = true;

  void setMesh(MeshPtr m) { mesh = MeshRef(std::move(m)); }
  void setMesh(std::string_view library_name) { mesh = MeshRef(library_name); }
  void setTexture(std::string_view library_name) { texture = TextureRef(library_name); }
  const Mesh* meshData() const { return mesh.mesh.get(); }

  // Seen by any enabled camera (frustum test on the CPU; works headless).
  bool isVisible() const;

  ~MeshRenderer() override;
  void onEnable() override;
  void onDisable() override;

  // --- renderer bookkeeping -------------------------------------------------
  // World-space bounding sphere, recomputed when the pose or mesh changes.
  Vec4 worldSphere() const;
  uint32_t list_slot_ = UINT32_MAX;
  uint32_t batch_slot_ = UINT32_MAX;   // caches of the render queues' batch lookups
  uint32_t shadow_slot_ = UINT32_MAX;

 private:
  mutable Vec4 sphere_{0.0f};
  mutable uint64_t sphere_version_ = UINT64_MAX;
  mutable uint32_t sphere_mesh_ = 0;
};

}  // namespace engine

#pragma once
// Draws a mesh of the content library (or one set from code) at its object's
// pose with simple materials. Renderers that share a mesh, a submesh, a
// texture and the transparency flag are drawn together in one instanced
// call, whatever their colours.
//
// Materials: a mesh of several submeshes (mesh.h) draws submesh i with
// materials[i]; submeshes past the end of the list (all of them when it is
// empty) draw with the renderer's own fields below, so single-material scene
// data keeps its meaning.
//
// Scene data:
//   {"type": "MeshRenderer", "mesh": "building", "color": "#c8b89a",
//    "texture": "facade_office", "texture_scale": 12, "emissive": [0, 0, 0],
//    "transparent": false, "lamps": 1, "cast_shadows": true,
//    "materials": [{"color": "#aa2020"}, {"color": "#202830", "transparent": true}]}
//
// Visibility, the same with or without a window (no GL involved): a renderer
// is seen when it is active and enabled, has a mesh, and its world bounds
// (the mesh's box under the object's transform) are at least partly inside
// the view frustum of one or more enabled cameras on active objects whose
// culling mask has the renderer's layer. A camera's frustum is the one it
// draws with: its field of view, clip planes and viewport on the picture the
// world's renderer makes (its 3D resolution; 1344 x 756 when the world has no
// renderer). It is tested as the object is now, not as the last frame drew
// it. The renderer culls by the bounding sphere alone, so whatever is seen is
// drawn, and a few things that are not seen are drawn too (they make no pixel).
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/frustum.h"
#include "engine/render/render_types.h"

namespace engine {

class MeshRenderer : public Behaviour {
 public:
  MeshRef mesh;
  std::vector<Material> materials;  // per submesh; see above (kept beside `mesh`: culling reads both)
  Color color{1, 1, 1, 1};        // multiplies the mesh's paintable parts; alpha used when transparent
  TextureRef texture;             // rgb: albedo; alpha: glow mask (lit windows at night)
  float texture_scale = 0.0f;     // m per texture repeat, mapped on the object's faces; 0 = mesh uv
  Color emissive{0, 0, 0, 1};     // light the surface gives off (rgb)
  bool transparent = false;       // blended with color.a, drawn after opaque things
  float lamps = 1.0f;             // brightness of the mesh's own lamps (headlights), 0..4
  bool cast_shadows = true;
  // m from the camera beyond which the renderer skips it (0: no limit of its
  // own). Whatever the fog hides whole is skipped anyway (see renderer.h):
  // small street detail sets a shorter reach than the blocks around it.
  float max_distance = 0.0f;

  void setMesh(MeshPtr m) { mesh = MeshRef(std::move(m)); }
  void setMesh(std::string_view library_name) { mesh = MeshRef(library_name); }
  void setTexture(std::string_view library_name) { texture = TextureRef(library_name); }
  const Mesh* meshData() const { return mesh.mesh.get(); }

  // The material submesh i draws with: materials[i], or the renderer's own
  // fields past the end of the list.
  Material materialFor(size_t submesh) const;

  // Seen by at least one camera (see "Visibility" above; works headless).
  bool isVisible() const;

  ~MeshRenderer() override;
  void onEnable() override;
  void onDisable() override;

  // --- renderer bookkeeping -------------------------------------------------
  // World-space bounding sphere, recomputed when the pose or mesh changes.
  Vec4 worldSphere() const {
    const Mesh* m = mesh.mesh.get();
    if (sphere_version_ == object().transformVersion() && sphere_mesh_ == (m ? m->id : 0))
      return sphere_;
    return updateWorldSphere();
  }
  uint32_t list_slot_ = UINT32_MAX;
  uint32_t batch_slot_ = UINT32_MAX;   // caches of the render queues' batch lookups
  uint32_t shadow_slot_ = UINT32_MAX;

 private:
  Vec4 updateWorldSphere() const;
  // Beside the slots above: the render queues read them together.
  mutable uint32_t sphere_mesh_ = 0;
  mutable uint64_t sphere_version_ = UINT64_MAX;
  mutable Vec4 sphere_{0.0f};
};

}  // namespace engine

#pragma once
// Draws a skinned mesh (skinned_mesh.h) at its object's pose, deformed by a
// pose of its bones. Every renderer that shares a mesh and a texture is drawn
// in one instanced call (and one more into the sun's shadow map), whatever
// its colours, parts and pose: each instance reads its bone palette and its
// look colours from a row of one float texture (see gl/skinned_draw.h).
//
// The pose is given in the object's space, one matrix per bone of the mesh:
// what anim::modelSpace makes from the animator's local pose. setMesh puts
// the bones at their bind pose (the mesh as modelled).
//
// Animated people: when the renderer's object has an anim::Animator, the
// renderer hands it `skeleton` (a rig without bone objects, see
// animator.h) and, every frame before drawing, takes the animator's
// model-space pose when it has one bone per bone of the mesh. An animator
// switched off keeps its last pose, and so does the person.
//
// Visibility follows MeshRenderer's rule (active and enabled, a mesh, bounds
// in view of an enabled camera whose culling mask has the layer), with the
// bounds of the posed bones (their joints, widened by the limbs' thickness),
// so a person lying on the ground or with an arm up is culled by where it is.
#include <array>
#include <span>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"
#include "engine/render/skinned_mesh.h"

namespace engine {

class SkinnedMeshRenderer : public Behaviour {
 public:
  // Look: one sRGB colour per SkinRegion (skin, hair, shirt, trousers,
  // shoes, accent, sleeve), the optional parts shown, a texture on the faces
  // that take one (shirts).
  std::array<Color, kSkinRegionCount> colors = defaultColors();
  uint32_t parts = 0;  // bit k-1 shows optional part k
  TextureRef texture;
  bool cast_shadows = true;
  float bounds_margin = 0.25f;  // m added around the joints (the flesh on the bones)

  // The rig the mesh was made for (bone i of the mesh is bone i of it); set
  // with the mesh by applyLook. Null: posed from code only.
  std::shared_ptr<const anim::Skeleton> skeleton;

  void setMesh(SkinnedMeshPtr mesh);
  const SkinnedMesh* meshData() const { return mesh_.get(); }
  const SkinnedMeshPtr& mesh() const { return mesh_; }

  // Bone poses in the object's space (bind pose after setMesh). Writing
  // through bonePose() is seen by the next frame; sizes past the mesh's bone
  // count are ignored.
  std::span<Mat4> bonePose() {
    ++pose_version_;
    return bone_pose_;
  }
  std::span<const Mat4> bonePose() const { return bone_pose_; }
  void setBonePose(std::span<const Mat4> model);
  void resetToBindPose();

  // Takes the pose of the object's Animator (see above); the renderer calls
  // it every frame. True when an animator's pose was taken.
  bool followAnimator();
  const anim::Animator* animator() const { return animator_.get(); }

  // palette[b] = object_to_world * bone_pose[b] * inverse_bind[b] (the
  // mesh's bone count; see computeSkinPalette).
  void palette(std::span<Mat4> out) const;

  // World-space bounding sphere of the posed body.
  Vec4 worldSphere() const;
  // Seen by at least one camera (works headless).
  bool isVisible() const;

  static std::array<Color, kSkinRegionCount> defaultColors();

  ~SkinnedMeshRenderer() override;
  // Hands the rig to the object's Animator before its first evaluation.
  void onStart() override;
  void onEnable() override;
  void onDisable() override;

  uint32_t list_slot_ = UINT32_MAX;  // ComponentList bookkeeping

 private:
  SkinnedMeshPtr mesh_;
  std::vector<Mat4> bone_pose_;
  Handle<anim::Animator> animator_;
  const anim::Skeleton* given_skeleton_ = nullptr;  // what the animator was handed
  uint64_t animator_pose_version_ = UINT64_MAX;     // its pose last copied
  uint64_t pose_version_ = 0;
  mutable uint64_t sphere_pose_ = UINT64_MAX, sphere_transform_ = UINT64_MAX;
  mutable Vec4 sphere_{0.0f};
};

}  // namespace engine

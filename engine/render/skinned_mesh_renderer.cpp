/*
 * Holds the current bone pose of a skinned mesh and derives from it the palette for drawing and a
 * world sphere for culling. setMesh comes first, since it sizes the pose that setBonePose and
 * followAnimator fill without resizing. Each pose write raises pose_version_, which tells
 * worldSphere when its cached result is stale. Enabling and disabling enter and remove the
 * renderer in the shared list that SkinnedFrame::begin walks.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/component_list.h"
#include "engine/render/frustum.h"

namespace engine {

ENGINE_REGISTER(SkinnedMeshRenderer) {
  t.field("texture", &SkinnedMeshRenderer::texture);
  t.field("cast_shadows", &SkinnedMeshRenderer::cast_shadows);
  t.field("bounds_margin", &SkinnedMeshRenderer::bounds_margin);
}

std::array<Color, kSkinRegionCount> SkinnedMeshRenderer::defaultColors() {
  return {Color{0.87f, 0.69f, 0.55f}, Color{0.15f, 0.10f, 0.07f}, Color{0.2f, 0.45f, 0.75f},
          Color{0.18f, 0.2f, 0.28f},  Color{0.1f, 0.09f, 0.09f},  Color{0.1f, 0.1f, 0.12f},
          Color{0.87f, 0.69f, 0.55f}};
}

// The list hands out raw pointers, so a destroyed renderer must not stay in it.
SkinnedMeshRenderer::~SkinnedMeshRenderer() { ComponentList<SkinnedMeshRenderer>::remove(this, list_slot_); }
void SkinnedMeshRenderer::onStart() { followAnimator(); }
void SkinnedMeshRenderer::onEnable() { ComponentList<SkinnedMeshRenderer>::add(this, list_slot_); }
void SkinnedMeshRenderer::onDisable() { ComponentList<SkinnedMeshRenderer>::remove(this, list_slot_); }

void SkinnedMeshRenderer::setMesh(SkinnedMeshPtr mesh) {
  mesh_ = std::move(mesh);
  resetToBindPose();
}

// Inverting each inverse bind matrix gives the bone's rest pose, so the two cancel in the palette.
// The loop also sets the bone count; without a mesh the pose stays empty.
void SkinnedMeshRenderer::resetToBindPose() {
  bone_pose_.clear();
  if (mesh_)
    for (const Mat4& inv : mesh_->inverse_bind) bone_pose_.push_back(glm::inverse(inv));
  ++pose_version_;
}

// A shorter input leaves the remaining bones at their previous pose.
void SkinnedMeshRenderer::setBonePose(std::span<const Mat4> model) {
  const size_t n = std::min(model.size(), bone_pose_.size());
  std::copy_n(model.begin(), n, bone_pose_.begin());
  ++pose_version_;
}

// The animator is looked up again whenever the handle is empty, so one added later is still found.
// UINT64_MAX as the copied version means nothing was taken yet and forces the next copy.
bool SkinnedMeshRenderer::followAnimator() {
  anim::Animator* a = animator_.get();
  if (!a) {
    a = object().getComponent<anim::Animator>();
    animator_ = Handle<anim::Animator>(a);
    given_skeleton_ = nullptr;
    animator_pose_version_ = UINT64_MAX;
    if (!a) return false;
  }
  // The rig is handed over only when the pointer changes, not every frame.
  if (skeleton && given_skeleton_ != skeleton.get()) {
    a->setSkeleton(*skeleton);
    given_skeleton_ = skeleton.get();
    animator_pose_version_ = UINT64_MAX;
  }
  const std::vector<Mat4>& model = a->modelPose();
  // The empty test matters for a renderer without a mesh, where zero bones would match zero bones.
  if (model.empty() || model.size() != bone_pose_.size()) return false;
  // Leaving early also keeps pose_version_ unchanged, so the cached sphere stays valid for a still
  // body.
  if (a->poseVersion() == animator_pose_version_) return true;  // no new pose since the last copy
  animator_pose_version_ = a->poseVersion();
  setBonePose(model);
  return true;
}

void SkinnedMeshRenderer::palette(std::span<Mat4> out) const {
  if (!mesh_) return;
  computeSkinPalette(object().localToWorld(), bone_pose_, mesh_->inverse_bind, out);
}

Vec4 SkinnedMeshRenderer::worldSphere() const {
  const Object& o = object();
  if (sphere_pose_ == pose_version_ && sphere_transform_ == o.transformVersion()) return sphere_;
  const Mat4& w = o.localToWorld();
  // The longest axis scales the radius, so the sphere still covers the body under uneven scale:
  // axes of 1, 2 and 1 give 2.
  const float scale = std::sqrt(std::max({glm::dot(Vec3(w[0]), Vec3(w[0])), glm::dot(Vec3(w[1]), Vec3(w[1])),
                                          glm::dot(Vec3(w[2]), Vec3(w[2]))}));
  if (bone_pose_.empty()) {
    sphere_ = Vec4(Vec3(w[3]), bounds_margin * scale);
  } else {
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Mat4& b : bone_pose_) {
      const Vec3 p(b[3]);
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // Joints bound the bones; the head and the feet reach past their joints.
    const float margin = std::isfinite(bounds_margin) ? std::max(bounds_margin, 0.0f) : 0.25f;
    const Vec3 c = (lo + hi) * 0.5f;
    // Half the diagonal of the joints' box plus the margin: a span of 0.6 by 0.8 by 0 m gives 0.5
    // + 0.25 = 0.75, and 1.5 at scale 2.
    const float r = glm::length(hi - lo) * 0.5f + margin;
    sphere_ = Vec4(Vec3(w * Vec4(c, 1.0f)), r * scale);
  }
  sphere_pose_ = pose_version_;
  sphere_transform_ = o.transformVersion();
  return sphere_;
}

bool SkinnedMeshRenderer::isVisible() const {
  if (!mesh_ || !isActiveAndEnabled()) return false;
  const Vec4 s = worldSphere();
  // The sphere is already in world space, hence the identity matrix for the box around it.
  const Vec3 r(s.w);
  return visibleToAnyCamera(world(), s, WorldBox::of(Mat4(1.0f), Bounds{Vec3(s) - r, Vec3(s) + r}), object().layer());
}

}  // namespace engine

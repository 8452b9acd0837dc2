#pragma once
// Poses of a skeleton. A local pose holds each bone's transform relative to
// its parent (what clips write and layers blend); the model-space pose holds
// each bone relative to the character's root object (what IK reads and the
// renderer skins with). Bone order is the skeleton's: parents first.
#include <span>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/math.h"

namespace engine::anim {

struct BoneTransform {
  Vec3 translation{0.0f};  // m, in the parent's space
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};

  Mat4 matrix() const;
  bool operator==(const BoneTransform&) const = default;
};

using LocalPose = std::vector<BoneTransform>;

// One weight per bone, 0..1: how much a layer writes that bone.
using BoneMask = std::vector<float>;

// The skeleton's rest pose.
LocalPose restPose(const Skeleton& skeleton);

// Interpolates translation and scale linearly, rotation along the shorter arc
// (normalised lerp: cheap, and at the small steps of a frame it is slerp).
BoneTransform lerp(const BoneTransform& a, const BoneTransform& b, float t);
Quat nlerp(const Quat& a, const Quat& b, float t);

// out = lerp(a, b, t) bone by bone. `out` may be `a` or `b`. Poses of other
// sizes than `out`'s are read only as far as the shortest.
void blend(const LocalPose& a, const LocalPose& b, float t, LocalPose& out);
// base = lerp(base, layer, weight * mask[i]) bone by bone; an empty mask
// means every bone at full weight.
void blendMasked(LocalPose& base, const LocalPose& layer, const BoneMask& mask, float weight);
// Adds the difference between `additive` and `reference` (say a recoil clip
// against its first frame) on top of `base`, scaled by weight * mask[i]:
// rotation base * slerp(1, inverse(ref) * add, w), translation base + w * (add - ref).
void addAdditive(LocalPose& base, const LocalPose& additive, const LocalPose& reference, const BoneMask& mask,
                 float weight);

// A mask of 1 on `root` and every bone below it, 0 elsewhere.
BoneMask subtreeMask(const Skeleton& skeleton, int root);

// Model-space matrices of every bone: model[i] = model[parent] * local[i].
// `model` is resized to the pose's size.
void modelSpace(const Skeleton& skeleton, const LocalPose& local, std::vector<Mat4>& model);
// The inverse of the rest pose's model-space matrices: skinning palettes are
// model[i] * inverseBind[i].
std::vector<Mat4> inverseBindMatrices(const Skeleton& skeleton);
void skinningPalette(std::span<const Mat4> model, std::span<const Mat4> inverse_bind, std::vector<Mat4>& palette);

// True when every number of the pose is finite (data from files never puts a
// NaN into a transform; this is how the animator checks it before writing).
bool isFinite(const LocalPose& pose);

}  // namespace engine::anim

/*
 * Does the bone-by-bone arithmetic on poses: it builds the rest pose, mixes and layers local
 * poses, and turns the result into model-space matrices and a skinning palette. Mixing goes
 * through lerp and nlerp, and layers are weighted by a mask. The functions keep no state, and
 * those that combine poses stop at the shortest. subtreeMask and modelSpace need a parent to come
 * before its children.
 */
#include "engine/anim/pose.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

Mat4 BoneTransform::matrix() const {
  // Scaling the columns of the rotation gives translation * rotation * scale: a point is scaled
  // along the bone's own axes, then turned, then moved.
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(translation, 1.0f);
  return m;
}

LocalPose restPose(const Skeleton& skeleton) {
  LocalPose pose(static_cast<size_t>(skeleton.boneCount()));
  for (int i = 0; i < skeleton.boneCount(); ++i) {
    // Only translation and rotation come from the skeleton; scale keeps its default of 1.
    pose[static_cast<size_t>(i)].translation = skeleton.bone(i).rest_translation;
    pose[static_cast<size_t>(i)].rotation = skeleton.bone(i).rest_rotation;
  }
  return pose;
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  // q and -q are the same rotation: flip b to the hemisphere of a so the
  // blend takes the shorter way round.
  const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
  Quat q = a * (1.0f - t) + b * (sign * t);
  const float len = glm::length(q);
  // A sum of almost no length has no direction to normalise, so a is kept instead of dividing by
  // zero.
  return len > 1e-12f ? q / len : a;
}

BoneTransform lerp(const BoneTransform& a, const BoneTransform& b, float t) {
  return BoneTransform{glm::mix(a.translation, b.translation, t), nlerp(a.rotation, b.rotation, t),
                       glm::mix(a.scale, b.scale, t)};
}

void blend(const LocalPose& a, const LocalPose& b, float t, LocalPose& out) {
  const size_t n = std::min({a.size(), b.size(), out.size()});
  for (size_t i = 0; i < n; ++i) out[i] = lerp(a[i], b[i], t);
}

void blendMasked(LocalPose& base, const LocalPose& layer, const BoneMask& mask, float weight) {
  const size_t n = std::min(base.size(), layer.size());
  weight = std::clamp(weight, 0.0f, 1.0f);
  for (size_t i = 0; i < n; ++i) {
    // Bones past the end of a short mask get 0, unlike with an empty mask. Weight 0.5 and mask 0.4
    // move the bone 0.2 of the way to the layer.
    const float w = weight * (mask.empty() ? 1.0f : (i < mask.size() ? mask[i] : 0.0f));
    if (w <= 0.0f) continue;
    base[i] = w >= 1.0f ? layer[i] : lerp(base[i], layer[i], w);
  }
}

void addAdditive(LocalPose& base, const LocalPose& additive, const LocalPose& reference, const BoneMask& mask,
                 float weight) {
  const size_t n = std::min({base.size(), additive.size(), reference.size()});
  for (size_t i = 0; i < n; ++i) {
    // The weight is not clamped here: above 1 it exaggerates the difference and below 0 it
    // reverses it, which is why only exactly 0 is skipped.
    const float w = weight * (mask.empty() ? 1.0f : (i < mask.size() ? mask[i] : 0.0f));
    if (w == 0.0f) continue;
    // The change is measured from the reference rotation and multiplied on the right, so it turns
    // the base bone about its own axes. Scale is left alone.
    const Quat delta = glm::inverse(reference[i].rotation) * additive[i].rotation;
    base[i].rotation = glm::normalize(base[i].rotation * nlerp(Quat(1, 0, 0, 0), delta, w));
    base[i].translation += w * (additive[i].translation - reference[i].translation);
  }
}

BoneMask subtreeMask(const Skeleton& skeleton, int root) {
  BoneMask mask(static_cast<size_t>(skeleton.boneCount()), 0.0f);
  if (root < 0 || root >= skeleton.boneCount()) return mask;
  mask[static_cast<size_t>(root)] = 1.0f;
  // Parents come first, so one pass marks a whole subtree.
  for (int i = root + 1; i < skeleton.boneCount(); ++i) {
    const int p = skeleton.parent(i);
    if (p != kNoBone && mask[static_cast<size_t>(p)] > 0.0f) mask[static_cast<size_t>(i)] = 1.0f;
  }
  return mask;
}

void modelSpace(const Skeleton& skeleton, const LocalPose& local, std::vector<Mat4>& model) {
  model.resize(local.size());
  const size_t n = std::min(local.size(), static_cast<size_t>(skeleton.boneCount()));
  for (size_t i = 0; i < n; ++i) {
    const int p = skeleton.parent(static_cast<int>(i));
    const Mat4 m = local[i].matrix();
    // The parent's matrix is already final because its index is lower.
    model[i] = p == kNoBone ? m : model[static_cast<size_t>(p)] * m;
  }
  // Bones beyond the skeleton have no parent to look up and are treated as roots.
  for (size_t i = n; i < local.size(); ++i) model[i] = local[i].matrix();
}

std::vector<Mat4> inverseBindMatrices(const Skeleton& skeleton) {
  std::vector<Mat4> model;
  modelSpace(skeleton, restPose(skeleton), model);
  for (Mat4& m : model) m = glm::inverse(m);
  return model;
}

void skinningPalette(std::span<const Mat4> model, std::span<const Mat4> inverse_bind, std::vector<Mat4>& palette) {
  const size_t n = std::min(model.size(), inverse_bind.size());
  palette.resize(n);
  // The inverse bind takes a vertex into the bone's space and the model matrix takes it out again;
  // in the rest pose the two cancel.
  for (size_t i = 0; i < n; ++i) palette[i] = model[i] * inverse_bind[i];
}

bool isFinite(const LocalPose& pose) {
  for (const BoneTransform& b : pose) {
    const float values[] = {b.translation.x, b.translation.y, b.translation.z, b.rotation.x, b.rotation.y,
                            b.rotation.z,    b.rotation.w,    b.scale.x,       b.scale.y,    b.scale.z};
    for (float v : values)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace engine::anim

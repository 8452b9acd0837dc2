/*
 * Builds the humanoid skeleton that clips are authored on, and poses a skeleton by editing
 * rotations and the hip translation held in one local pose. Forward edits are computed from the
 * rest pose, while root-space queries walk the parent chain through the pose as it stands. Limb
 * placement solves a two-bone triangle in root space and converts the result back to local
 * rotations. It reads the current ancestors, so move the hips and turn the spine before placing
 * hands or feet; later changes there carry the placed limb along.
 */
#include "engine/anim/clips/body_pose.h"

#include <algorithm>
#include <cmath>

namespace engine::anim::clips {
namespace {

Skeleton makeAuthoringSkeleton() {
  Skeleton s;
  struct Def {
    HumanBone role;
    HumanBone parent;
    Vec3 offset;  // m, from the parent joint
  };
  constexpr HumanBone kNone = HumanBone::Count;
  // A parent must come before its children, because the loop looks it up among the roles already
  // set. Offsets add up along the chain: 0.95 + 0.08 + 0.15 + 0.15 + 0.12 + 0.04 puts the upper
  // arm joints 1.49 m up.
  const Def defs[] = {
      {HumanBone::Hips, kNone, {0, 0.95f, 0}},
      {HumanBone::Spine, HumanBone::Hips, {0, 0.08f, 0}},
      {HumanBone::Chest, HumanBone::Spine, {0, 0.15f, 0}},
      {HumanBone::UpperChest, HumanBone::Chest, {0, 0.15f, 0}},
      {HumanBone::Neck, HumanBone::UpperChest, {0, 0.19f, 0}},
      {HumanBone::Head, HumanBone::Neck, {0, 0.08f, 0}},
      {HumanBone::LeftShoulder, HumanBone::UpperChest, {-0.05f, 0.12f, 0}},
      {HumanBone::LeftUpperArm, HumanBone::LeftShoulder, {-0.18f, 0.04f, 0}},
      {HumanBone::LeftLowerArm, HumanBone::LeftUpperArm, {0, -0.30f, 0}},
      {HumanBone::LeftHand, HumanBone::LeftLowerArm, {0, -0.27f, 0}},
      {HumanBone::RightShoulder, HumanBone::UpperChest, {0.05f, 0.12f, 0}},
      {HumanBone::RightUpperArm, HumanBone::RightShoulder, {0.18f, 0.04f, 0}},
      {HumanBone::RightLowerArm, HumanBone::RightUpperArm, {0, -0.30f, 0}},
      {HumanBone::RightHand, HumanBone::RightLowerArm, {0, -0.27f, 0}},
      {HumanBone::LeftUpperLeg, HumanBone::Hips, {-0.1f, 0, 0}},
      {HumanBone::LeftLowerLeg, HumanBone::LeftUpperLeg, {0, -0.44f, 0}},
      {HumanBone::LeftFoot, HumanBone::LeftLowerLeg, {0, -0.44f, 0}},
      {HumanBone::LeftToes, HumanBone::LeftFoot, {0, -0.06f, 0.13f}},
      {HumanBone::RightUpperLeg, HumanBone::Hips, {0.1f, 0, 0}},
      {HumanBone::RightLowerLeg, HumanBone::RightUpperLeg, {0, -0.44f, 0}},
      {HumanBone::RightFoot, HumanBone::RightLowerLeg, {0, -0.44f, 0}},
      {HumanBone::RightToes, HumanBone::RightFoot, {0, -0.06f, 0.13f}},
  };
  for (const Def& d : defs) {
    const int parent = d.parent == kNone ? kNoBone : s.find(d.parent);
    s.setRole(d.role, s.addBone(humanBoneName(d.role), parent, d.offset));
  }
  return s;
}

}  // namespace

const Skeleton& authoringSkeleton() {
  // Built once on the first call, so poses can keep a pointer to it.
  static const Skeleton skeleton = makeAuthoringSkeleton();
  return skeleton;
}

Quat yawPitchRoll(float yaw, float pitch, float roll) { return eulerDegrees({pitch, yaw, roll}); }

// Only the skeleton's address is kept, so the skeleton must outlive the pose.
BodyPose::BodyPose(const Skeleton& skeleton) : skeleton_(&skeleton), local_(restPose(skeleton)) {}

BodyPose& BodyPose::turn(HumanBone bone, const Vec3& degrees) { return rotate(bone, eulerDegrees(degrees)); }

BodyPose& BodyPose::rotate(HumanBone bone, const Quat& relative_to_rest) {
  const int i = index(bone);
  if (i == kNoBone) return *this;
  // Starts from the rest rotation, not the current one, so a second call for the same bone
  // replaces the first instead of adding to it.
  local_[static_cast<size_t>(i)].rotation = glm::normalize(skeleton_->bone(i).rest_rotation * relative_to_rest);
  return *this;
}

BodyPose& BodyPose::moveHips(const Vec3& offset) {
  const int i = index(HumanBone::Hips);
  if (i != kNoBone) local_[static_cast<size_t>(i)].translation = skeleton_->bone(i).rest_translation + offset;
  return *this;
}

// Premultiplies each ancestor's matrix up to the root. A missing bone yields the identity, so its
// position reads as the origin.
Mat4 BodyPose::model(HumanBone bone) const {
  int i = index(bone);
  Mat4 m(1.0f);
  while (i != kNoBone) {
    m = local_[static_cast<size_t>(i)].matrix() * m;
    i = skeleton_->parent(i);
  }
  return m;
}

// Leaves out the bone's own rotation; a root bone gets the identity.
Quat BodyPose::parentRotation(int bone) const {
  Quat q(1, 0, 0, 0);
  for (int p = skeleton_->parent(bone); p != kNoBone; p = skeleton_->parent(p))
    q = local_[static_cast<size_t>(p)].rotation * q;
  return q;
}

Quat BodyPose::rotation(HumanBone bone) const {
  const int i = index(bone);
  if (i == kNoBone) return Quat(1, 0, 0, 0);
  return glm::normalize(parentRotation(i) * local_[static_cast<size_t>(i)].rotation);
}

float BodyPose::placeFoot(Side side, const Vec3& ankle, const Quat& foot, const Vec3& knee) {
  const bool left = side == Side::Left;
  return placeLimb(left ? HumanBone::LeftUpperLeg : HumanBone::RightUpperLeg,
                   left ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg,
                   left ? HumanBone::LeftFoot : HumanBone::RightFoot, ankle, foot, knee, 1.0f);
}

float BodyPose::placeHand(Side side, const Vec3& wrist, const Quat& hand, const Vec3& elbow) {
  const bool left = side == Side::Left;
  return placeLimb(left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm,
                   left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm,
                   left ? HumanBone::LeftHand : HumanBone::RightHand, wrist, hand, elbow, -1.0f);
}

// Limbs hang along -y in the rest pose. The upper bone's frame keeps -y along
// the bone and turns +z towards the pole (knees, fold_sign +1) or away from
// it (elbows, fold_sign -1, so the upper arm is not twisted half round);
// the middle joint then folds about its own x by fold_sign * angle.
float BodyPose::placeLimb(HumanBone upper, HumanBone lower, HumanBone end, const Vec3& target,
                          const Quat& end_rotation, const Vec3& pole, float fold_sign) {
  const int iu = index(upper), il = index(lower), ie = index(end);
  // A missing bone leaves the limb untouched and also returns 0, the same value as a target within
  // reach.
  if (iu == kNoBone || il == kNoBone || ie == kNoBone) return 0.0f;
  // A bone's length is the rest offset of the joint below it.
  const float l1 = glm::length(skeleton_->bone(il).rest_translation);
  const float l2 = glm::length(skeleton_->bone(ie).rest_translation);
  const Vec3 p0 = position(upper);
  Vec3 d = target - p0;
  float dist = glm::length(d);
  const Vec3 u = dist > 1e-6f ? d / dist : Vec3(0, -1, 0);
  // Stopping just short of full stretch keeps a slight bend. With two 0.44 m bones reach is
  // 0.87912 m, so a target 0.95 m away returns about 0.071.
  const float reach = (l1 + l2) * 0.999f;
  const float out = std::max(0.0f, dist - reach);
  const float c = std::clamp(dist, std::abs(l1 - l2) + 1e-3f, reach);

  // Only the part of the pole perpendicular to the limb line sets the bend direction. A pole along
  // that line leaves nothing to normalize, hence the fallbacks.
  Vec3 w = pole - u * glm::dot(pole, u);
  if (glm::length(w) < 1e-4f) w = kForward - u * glm::dot(kForward, u);
  if (glm::length(w) < 1e-4f) w = kUp - u * glm::dot(kUp, u);
  w = glm::normalize(w);

  // Law of cosines for the angle at the upper joint. With l1 = l2 = c = 0.44 the cosine is 0.5, so
  // the upper bone leaves the line by 60 degrees and the fold below comes to 120.
  const float cos_a = std::clamp((l1 * l1 + c * c - l2 * l2) / (2.0f * l1 * c), -1.0f, 1.0f);
  const float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
  const Vec3 mid = p0 + l1 * (cos_a * u + sin_a * w);
  const Vec3 b1 = glm::normalize(mid - p0);
  const Vec3 b2 = glm::normalize(p0 + u * c - mid);

  const Vec3 y_axis = -b1;
  Vec3 z_axis = fold_sign > 0.0f ? w : -w;
  // w is perpendicular to the line to the target, not to the bent upper bone, so its part along b1
  // has to go before it can serve as an axis.
  z_axis = glm::normalize(z_axis - b1 * glm::dot(z_axis, b1));
  const Vec3 x_axis = glm::cross(y_axis, z_axis);
  const Quat upper_world = glm::normalize(glm::quat_cast(glm::mat3(x_axis, y_axis, z_axis)));
  const float fold = std::acos(std::clamp(glm::dot(b1, b2), -1.0f, 1.0f));
  const Quat lower_local = glm::angleAxis(fold_sign * fold, kRight);

  local_[static_cast<size_t>(iu)].rotation = glm::normalize(glm::inverse(parentRotation(iu)) * upper_world);
  // Set without the bone's rest rotation, so this relies on identity rest rotations.
  local_[static_cast<size_t>(il)].rotation = lower_local;
  // Cancelling the two rotations above gives the end bone its requested root-space rotation
  // however the limb bends.
  local_[static_cast<size_t>(ie)].rotation =
      glm::normalize(glm::inverse(upper_world * lower_local) * glm::normalize(end_rotation));
  return out;
}

}  // namespace engine::anim::clips

/*
 * Turns a skeleton's bone poses into the capsules, joints and masses of a limp body. modelPoses
 * chains parent-relative transforms into model space; layoutRagdoll finds bones in that array by
 * role, places the pelvis, chest and head directly and takes the limbs from a table. Parts are
 * appended parents first, so a part's parent index refers to an entry that already exists. Without
 * hips, a head or some spine bone the layout comes back with no parts and the absent role in
 * `missing`; an absent limb bone costs only that limb's parts.
 */
#include "engine/anim/ragdoll_layout.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

namespace {

constexpr const char* kPartNames[kRagdollPartCount] = {
    "Pelvis",        "Chest",         "Head",          "LeftUpperArm",  "LeftLowerArm", "RightUpperArm",
    "RightLowerArm", "LeftUpperLeg",  "LeftLowerLeg",  "RightUpperLeg", "RightLowerLeg"};

// One part as a person's proportions give it, for a rig 1.7 m tall.
struct PartSpec {
  RagdollPart part;
  HumanBone bone;        // drives the body; the joint turns at its position
  HumanBone end;         // the body reaches this bone's position
  float beyond;          // m past `end` along the bone (a hand on a forearm)
  RagdollPart parent;
  RagdollJointKind joint;
  float radius;          // m
  float mass_share;
  float a, b, c;         // cone: swing 1, swing 2, twist; hinge: min, max (degrees)
};

// Upper limbs must stand before lower ones: the parent is looked up among the parts laid out so
// far, so a forearm listed before its upper arm would be dropped.
constexpr PartSpec kSpecs[] = {
    {RagdollPart::LeftUpperArm, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, 0.0f, RagdollPart::Chest,
     RagdollJointKind::ConeTwist, 0.05f, 0.03f, 80, 80, 45},
    {RagdollPart::LeftLowerArm, HumanBone::LeftLowerArm, HumanBone::LeftHand, 0.08f, RagdollPart::LeftUpperArm,
     RagdollJointKind::Hinge, 0.045f, 0.022f, -140, 5, 0},
    {RagdollPart::RightUpperArm, HumanBone::RightUpperArm, HumanBone::RightLowerArm, 0.0f, RagdollPart::Chest,
     RagdollJointKind::ConeTwist, 0.05f, 0.03f, 80, 80, 45},
    {RagdollPart::RightLowerArm, HumanBone::RightLowerArm, HumanBone::RightHand, 0.08f,
     RagdollPart::RightUpperArm, RagdollJointKind::Hinge, 0.045f, 0.022f, -140, 5, 0},
    {RagdollPart::LeftUpperLeg, HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, 0.0f, RagdollPart::Pelvis,
     RagdollJointKind::ConeTwist, 0.065f, 0.10f, 60, 60, 20},
    {RagdollPart::LeftLowerLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot, 0.04f, RagdollPart::LeftUpperLeg,
     RagdollJointKind::Hinge, 0.055f, 0.06f, -5, 140, 0},
    {RagdollPart::RightUpperLeg, HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, 0.0f, RagdollPart::Pelvis,
     RagdollJointKind::ConeTwist, 0.065f, 0.10f, 60, 60, 20},
    {RagdollPart::RightLowerLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot, 0.04f,
     RagdollPart::RightUpperLeg, RagdollJointKind::Hinge, 0.055f, 0.06f, -5, 140, 0},
};

// Capsule frame: +Y along `dir`, +Z the character's forward made square to it.
Quat partRotation(const Vec3& dir) {
  // `dir` must have unit length, or the projection leaves part of it in z. A bone pointing down,
  // (0, -1, 0), keeps z at (0, 0, 1); one running along forward leaves almost nothing, so up takes
  // forward's place.
  Vec3 z = kForward - dir * glm::dot(kForward, dir);
  if (glm::length(z) < 1e-4f) z = kUp - dir * glm::dot(kUp, dir);
  z = glm::normalize(z);
  const Vec3 x = glm::cross(dir, z);
  return glm::normalize(glm::quat_cast(glm::mat3(x, dir, z)));
}

// A capsule from `from` to `to`.
void shape(RagdollPartLayout& p, const Vec3& from, const Vec3& to, float radius) {
  Vec3 d = to - from;
  float len = glm::length(d);
  // Points closer than 0.1 mm give no direction to divide out, so the capsule stands upright on
  // `from`: with radius 0.05 its centre lies 0.05 above it and its height is 0.1.
  if (len < 1e-4f) {
    d = kUp;
    len = 2.0f * radius;
  } else {
    d /= len;
  }
  p.pose.position = (from + from + d * len) * 0.5f;
  p.pose.rotation = partRotation(d);
  p.radius = radius;
  // Height includes both caps, so it cannot be less than two radii. A shorter segment becomes a
  // sphere about its midpoint and sticks out past both ends.
  p.height = std::max(len, 2.0f * radius);
}

}  // namespace

const char* ragdollPartName(RagdollPart part) {
  const int i = static_cast<int>(part);
  return i >= 0 && i < kRagdollPartCount ? kPartNames[i] : "?";
}

// A part's index shifts when an earlier part was left out, so the enum value can't stand in for
// this search. -1 also means not laid out yet.
int RagdollLayout::indexOf(RagdollPart part) const {
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].part == part) return int(i);
  return -1;
}

void modelPoses(const Skeleton& skeleton, std::span<const BoneTransform> local, std::vector<JointPose>& out) {
  const size_t n = std::min(size_t(skeleton.boneCount()), local.size());
  out.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int parent = skeleton.parent(int(i));
    const BoneTransform& l = local[i];
    // Covers roots and also a parent listed at or after its child, whose entry in `out` isn't
    // computed at this point; such a bone is treated as a root.
    if (parent < 0 || size_t(parent) >= i) {
      out[i] = JointPose{l.translation, l.rotation};
    } else {
      const JointPose& p = out[size_t(parent)];
      out[i] = JointPose{p.position + p.rotation * l.translation, glm::normalize(p.rotation * l.rotation)};
    }
  }
}

RagdollLayout layoutRagdoll(const Skeleton& skeleton, std::span<const JointPose> model, float total_mass) {
  RagdollLayout layout;
  // Null when the role has no bone or `model` is too short to hold it. need() also records the
  // role as missing, so optional roles such as the neck go through at().
  auto at = [&](HumanBone role) -> const JointPose* {
    const int i = skeleton.find(role);
    return i >= 0 && size_t(i) < model.size() ? &model[size_t(i)] : nullptr;
  };
  auto need = [&](HumanBone role) {
    const JointPose* p = at(role);
    if (!p) layout.missing.push_back(humanBoneName(role));
    return p;
  };

  const JointPose* hips = need(HumanBone::Hips);
  const JointPose* head = need(HumanBone::Head);
  if (!hips || !head) return layout;
  // The trunk: the lowest spine bone there is drives the chest.
  HumanBone chest_bone = HumanBone::Spine;
  for (HumanBone r : {HumanBone::Spine, HumanBone::Chest, HumanBone::UpperChest})
    if (at(r)) {
      chest_bone = r;
      break;
    }
  const JointPose* chest = at(chest_bone);
  if (!chest) {
    layout.missing.push_back(humanBoneName(HumanBone::Spine));
    return layout;
  }
  const JointPose* neck = at(HumanBone::Neck);

  // Proportions follow the rig's height: head over the lowest foot.
  float sole = hips->position.y - 0.9f;
  // Feet can only lower the sole from 0.9 below the hips. With hips at 0.95 and one foot raised to
  // 0.4 it stays at 0.05, so a lifted leg doesn't shrink the body.
  for (HumanBone r : {HumanBone::LeftFoot, HumanBone::RightFoot})
    if (const JointPose* f = at(r)) sole = std::min(sole, f->position.y);
  // The 0.12 allows for the skull above the head bone: a head at 1.58 over a sole at 0 gives 1.7
  // and a scale of 1. The clamp bounds the sizes for extreme rigs, and a non-finite height falls
  // back to 1.
  const float tall = head->position.y - sole + 0.12f;
  const float s = std::isfinite(tall) ? std::clamp(tall / 1.7f, 0.3f, 3.0f) : 1.0f;

  std::array<float, kRagdollPartCount> share{};
  // The reference points into layout.parts and may dangle after the next add(), so each part is
  // filled in before another is added.
  auto add = [&](RagdollPart part, HumanBone bone, int parent) -> RagdollPartLayout& {
    RagdollPartLayout p;
    p.part = part;
    p.bone = skeleton.find(bone);
    p.parent = parent;
    layout.parts.push_back(p);
    return layout.parts.back();
  };

  // Pelvis: from between the hip joints up to the spine.
  {
    Vec3 low = hips->position;
    const JointPose* l = at(HumanBone::LeftUpperLeg);
    const JointPose* r = at(HumanBone::RightUpperLeg);
    if (l && r) low = (l->position + r->position) * 0.5f;
    Vec3 high = chest->position;
    // A spine bone almost level with the hip joints would leave the pelvis no length or a stray
    // direction. At scale 1, joints at 0.92 and a spine at 1.0 are 0.08 apart, so the top moves to
    // 1.12.
    if (glm::distance(high, low) < 0.1f * s) high = low + kUp * 0.2f * s;
    RagdollPartLayout& p = add(RagdollPart::Pelvis, HumanBone::Hips, -1);
    shape(p, low, high, 0.12f * s);
    share[0] = 0.15f;
  }
  // Chest: from the spine to the neck, turning at the waist.
  {
    const Vec3 top = neck ? neck->position : head->position;
    RagdollPartLayout& p = add(RagdollPart::Chest, chest_bone, 0);
    shape(p, chest->position, top, 0.13f * s);
    p.joint = RagdollJointKind::ConeTwist;
    p.joint_position = chest->position;
    p.joint_axis = p.pose.rotation * kUp;
    p.swing_1 = p.swing_2 = 25;
    p.twist = 15;
    share[1] = 0.25f;
  }
  // Head: on the neck, reaching 0.22 m (at 1.7 m) past the head bone.
  {
    Vec3 up = neck ? head->position - neck->position : kUp;
    up = glm::length(up) > 1e-4f ? glm::normalize(up) : kUp;
    RagdollPartLayout& p = add(RagdollPart::Head, HumanBone::Head, 1);
    shape(p, head->position, head->position + up * 0.22f * s, 0.1f * s);
    p.joint = RagdollJointKind::ConeTwist;
    p.joint_position = head->position;
    p.joint_axis = up;
    p.swing_1 = p.swing_2 = 35;
    p.twist = 35;
    share[2] = 0.08f;
  }
  // Limbs, each hanging from the part before it in the table.
  for (const PartSpec& spec : kSpecs) {
    const int parent = layout.indexOf(spec.parent);
    const JointPose* from = at(spec.bone);
    const JointPose* to = at(spec.end);
    if (parent < 0 || !from || !to) {
      // Only the first cause is named. Without a LeftLowerLeg bone the thigh has no end and
      // reports it; the shin then finds no parent and is skipped silently.
      if (parent >= 0) layout.missing.push_back(humanBoneName(from ? spec.end : spec.bone));
      continue;
    }
    Vec3 dir = to->position - from->position;
    dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : -kUp;
    RagdollPartLayout& p = add(spec.part, spec.bone, parent);
    shape(p, from->position, to->position + dir * spec.beyond * s, spec.radius * s);
    p.joint = spec.joint;
    p.joint_position = from->position;
    // The capsule's +Z is already square to `dir`, so this cross product can't vanish as plain
    // forward would for a limb pointing forward. Hanging down: (0, 0, 1) x (0, -1, 0) = (1, 0, 0).
    if (spec.joint == RagdollJointKind::Hinge) {
      // Forward x bone: the character's right for a hanging limb.
      p.joint_axis = glm::normalize(glm::cross(p.pose.rotation * kForward, dir));
      p.min_angle = spec.a;
      p.max_angle = spec.b;
    } else {
      p.joint_axis = dir;
      p.swing_1 = spec.a;
      p.swing_2 = spec.b;
      p.twist = spec.c;
    }
    share[size_t(spec.part)] = spec.mass_share;
  }

  // Shares are divided by the sum of the parts present, so the masses add up to the total even
  // when limbs are missing. A full rig sums to 0.904, giving a 70 kg body a pelvis of 70 * 0.15 /
  // 0.904, about 11.6 kg.
  float sum = 0;
  for (const RagdollPartLayout& p : layout.parts) sum += share[size_t(p.part)];
  const float mass = std::isfinite(total_mass) && total_mass > 0 ? total_mass : 70.0f;
  for (RagdollPartLayout& p : layout.parts) p.mass = mass * share[size_t(p.part)] / sum;
  return layout;
}

}  // namespace engine::anim

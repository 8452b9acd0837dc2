#pragma once
// Where a humanoid's ragdoll bodies go: eleven capsules (pelvis, chest, head,
// upper and lower arms, upper and lower legs), each driven by one bone, and
// the joints between them (cone-twist at the waist, neck, shoulders and hips;
// hinges at the elbows and knees), laid out from the bones' model-space
// poses. Hands ride on the forearms and feet on the shins.
//
// Capsules run along their own +Y from the joint towards the next bone; their
// +Z is the character's forward made square to that, so a hinge's axis
// (forward x bone direction: the character's right for a limb hanging down)
// is the same on every rig: knees bend by positive angles (the shin goes
// back), elbows by negative ones (the hand comes forward). Sizes follow the rig's
// height (1.7 m gives the radii below). Model space: the character's own
// space (+Z forward, +Y up), metres.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/anim/ik.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/core/math.h"

namespace engine::anim {

enum class RagdollPart : uint8_t {
  Pelvis,
  Chest,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  RightUpperArm,
  RightLowerArm,
  LeftUpperLeg,
  LeftLowerLeg,
  RightUpperLeg,
  RightLowerLeg,
  Count
};
inline constexpr int kRagdollPartCount = static_cast<int>(RagdollPart::Count);
const char* ragdollPartName(RagdollPart part);

enum class RagdollJointKind : uint8_t { None, ConeTwist, Hinge };

struct RagdollPartLayout {
  RagdollPart part = RagdollPart::Pelvis;
  int bone = kNoBone;     // the bone the body drives
  int parent = -1;        // index in RagdollLayout::parts of the part it hangs from; -1: none
  JointPose pose;         // the capsule's centre and rotation, model space
  float radius = 0.1f;    // m
  float height = 0.3f;    // m, end to end (caps included)
  float mass = 1.0f;      // kg
  RagdollJointKind joint = RagdollJointKind::None;
  Vec3 joint_position{0.0f};  // model space: where it turns against its parent
  Vec3 joint_axis{1, 0, 0};   // model space: hinge axis or the cone's twist axis
  float swing_1 = 0, swing_2 = 0, twist = 0;  // degrees, cone-twist
  float min_angle = 0, max_angle = 0;         // degrees, hinge
};

struct RagdollLayout {
  std::vector<RagdollPartLayout> parts;  // parents before children
  // Roles the rig lacks that a part needs ("LeftLowerLeg"); those parts,
  // and the ones hanging from them, are left out.
  std::vector<std::string> missing;
  int indexOf(RagdollPart part) const;
};

// Model-space poses of every bone of `local` (scale is not carried: ragdoll
// and IK bones are unscaled).
void modelPoses(const Skeleton& skeleton, std::span<const BoneTransform> local, std::vector<JointPose>& out);

// The layout for a pose given in model space (one entry per bone).
// `total_mass` (kg) is shared out like a person's: the trunk half of it.
RagdollLayout layoutRagdoll(const Skeleton& skeleton, std::span<const JointPose> model,
                            float total_mass = 70.0f);

}  // namespace engine::anim

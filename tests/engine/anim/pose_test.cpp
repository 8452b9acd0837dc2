/*
 * Checks the skeleton and pose functions against angles and positions worked out by hand for the
 * small rig. The skeleton tests look bones up by role and by name, then compare subtree masks with
 * the parent chain. The pose tests start from the rest pose, change a few local transforms, and
 * follow them through model space into the skinning palette, or through the blending and additive
 * functions. Each test builds its own rig, so no state passes from one to another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/pose.h"
#include "rig_fixture.h"

namespace {
using namespace engine;
using namespace engine::anim;

// The matrices are column-major, so the fourth column holds the translation.
Vec3 origin(const Mat4& m) { return Vec3(m[3]); }

TEST(Skeleton, RolesFoundByTheirNameAndThePartsSpellings) {
  const Skeleton s = anim_test::smallRig();
  struct Case {
    HumanBone role;
    const char* bone;
  };
  for (const Case c : {Case{HumanBone::Hips, "Hips"}, Case{HumanBone::LeftUpperArm, "UpperArm_L"},
                       Case{HumanBone::RightFoot, "Foot_R"}, Case{HumanBone::LeftLowerLeg, "LowerLeg_L"},
                       Case{HumanBone::Head, "Head"}}) {
    const int bone = s.find(c.role);
    // Has to stop the test on a miss, because the next line indexes the skeleton with this value.
    ASSERT_NE(bone, kNoBone) << humanBoneName(c.role);
    EXPECT_EQ(s.bone(bone).name, c.bone);
    EXPECT_EQ(s.findByRoleOrName(humanBoneName(c.role)), bone);
    EXPECT_EQ(s.roleOf(bone), c.role);
  }
  // The small rig has no chest, neck or toes.
  EXPECT_EQ(s.find(HumanBone::Chest), kNoBone);
  EXPECT_EQ(s.find(HumanBone::LeftToes), kNoBone);
  // The lookup by role or name is as strict as find: it does not fall back to the spine, as
  // findNearest does below.
  EXPECT_EQ(s.findByRoleOrName("Chest"), kNoBone);
  EXPECT_EQ(s.find("NoSuchBone"), kNoBone);
  // A simple rig stands in for the roles it lacks with the nearest it has.
  for (const Case c : {Case{HumanBone::UpperChest, "Spine"}, Case{HumanBone::Chest, "Spine"},
                       Case{HumanBone::Neck, "Head"}, Case{HumanBone::RightShoulder, "UpperArm_R"},
                       Case{HumanBone::LeftToes, "Foot_L"}, Case{HumanBone::Hips, "Hips"}})
    EXPECT_EQ(s.bone(s.findNearest(c.role)).name, c.bone) << humanBoneName(c.role);
  for (int i = 0; i < kHumanBoneCount; ++i)
    EXPECT_EQ(humanBoneFromName(humanBoneName(static_cast<HumanBone>(i))), static_cast<HumanBone>(i));
  EXPECT_FALSE(humanBoneFromName("LeftTail").has_value());
}

TEST(Skeleton, ParentsComeFirstAndSubtreesFollowThem) {
  // The loose bone stays in the rig as a second root, so the loop below also checks that a bone
  // outside the hips' tree gets mask 0.
  Skeleton s = anim_test::smallRig();
  // A parent given after the bone (or out of range) makes a root.
  EXPECT_EQ(s.parent(s.addBone("Loose", 99)), kNoBone);
  const int spine = s.find(HumanBone::Spine);
  const BoneMask upper = subtreeMask(s, spine);
  for (int i = 0; i < s.boneCount(); ++i) {
    const bool below = s.isInSubtree(i, spine);
    EXPECT_EQ(upper[static_cast<size_t>(i)], below ? 1.0f : 0.0f) << s.bone(i).name;
  }
  // The loop only shows that the mask and isInSubtree agree; these fixed cases show that they
  // agree on the right answer.
  EXPECT_TRUE(s.isInSubtree(s.find(HumanBone::RightHand), spine));
  EXPECT_FALSE(s.isInSubtree(s.find(HumanBone::LeftFoot), spine));
  EXPECT_FALSE(s.isInSubtree(s.find(HumanBone::Hips), spine));
}

TEST(Pose, ModelSpaceChainsParentsAndSkinningUndoesTheRest) {
  const Skeleton s = anim_test::smallRig();
  LocalPose pose = restPose(s);
  std::vector<Mat4> model;
  modelSpace(s, pose, model);
  EXPECT_NEAR(glm::distance(origin(model[static_cast<size_t>(s.find(HumanBone::LeftFoot))]), Vec3(-0.1f, 0.1f, 0)),
              0.0f, 1e-5f);
  // At rest every palette matrix is the identity.
  std::vector<Mat4> palette;
  skinningPalette(model, inverseBindMatrices(s), palette);
  for (const Mat4& m : palette)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(glm::distance(m[c], Mat4(1.0f)[c]), 0.0f, 1e-5f);
  // Swinging the upper leg 90 degrees forward (about +x turns -y into +z)
  // carries the knee and the foot with it.
  const int ul = s.find(HumanBone::LeftUpperLeg);
  pose[static_cast<size_t>(ul)].rotation = glm::angleAxis(glm::radians(-90.0f), kRight);
  // The model matrices are a snapshot of the pose, so they must be rebuilt after the change, and
  // the palette after them.
  modelSpace(s, pose, model);
  const Vec3 foot = origin(model[static_cast<size_t>(s.find(HumanBone::LeftFoot))]);
  // The upper leg starts at (-0.1, 1, 0) and the foot hangs 0.45 + 0.45 = 0.9 below it; the swing
  // turns that 0.9 from down to forward.
  EXPECT_NEAR(glm::distance(foot, Vec3(-0.1f, 1.0f, 0.9f)), 0.0f, 1e-4f) << foot.x << " " << foot.y << " " << foot.z;
  // The palette moves a vertex of the foot the same way.
  skinningPalette(model, inverseBindMatrices(s), palette);
  // The vertex is given in rest-pose model space, right at the foot's rest origin, so it must land
  // on the posed foot.
  const Vec3 skinned = Vec3(palette[static_cast<size_t>(s.find(HumanBone::LeftFoot))] * Vec4(-0.1f, 0.1f, 0, 1));
  EXPECT_NEAR(glm::distance(skinned, foot), 0.0f, 1e-4f);
}

TEST(Pose, BlendsTakeTheShortArcAndHonourMasksAndWeights) {
  const Skeleton s = anim_test::smallRig();
  const LocalPose rest = restPose(s);
  LocalPose turned = rest;
  for (auto& b : turned) b.rotation = glm::angleAxis(glm::radians(80.0f), kUp);
  // The same rotation written as -q must blend the same way.
  LocalPose flipped = turned;
  for (auto& b : flipped) b.rotation = -b.rotation;
  LocalPose out = rest;
  for (const LocalPose* target : {&turned, &flipped}) {
    // Half of 80 degrees is 40; without the sign check the -q case would go the long way round and
    // read 140.
    blend(rest, *target, 0.5f, out);
    EXPECT_NEAR(glm::degrees(glm::angle(out[0].rotation)), 40.0f, 0.5f);
  }
  // Translation at the blend's weight.
  LocalPose moved = rest;
  moved[0].translation += Vec3(1, 0, 0);
  blend(rest, moved, 0.25f, out);
  EXPECT_NEAR(out[0].translation.x - rest[0].translation.x, 0.25f, 1e-6f);

  // A layer on the upper body at weight w moves only the upper body, by w.
  const BoneMask upper = subtreeMask(s, s.find(HumanBone::Spine));
  struct Case {
    float weight;
    float degrees;
  };
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 40.0f}, Case{1.0f, 80.0f}}) {
    LocalPose base = rest;
    blendMasked(base, turned, upper, c.weight);
    EXPECT_NEAR(glm::degrees(glm::angle(base[static_cast<size_t>(s.find(HumanBone::Head))].rotation)), c.degrees, 0.5f)
        << c.weight;
    // Exact equality, since a bone with mask 0 must not pick up even rounding error.
    EXPECT_EQ(base[static_cast<size_t>(s.find(HumanBone::LeftFoot))], rest[static_cast<size_t>(s.find(HumanBone::LeftFoot))]);
  }
}

TEST(Pose, AdditiveAddsOnlyTheDifferenceFromItsReference) {
  const Skeleton s = anim_test::smallRig();
  const LocalPose rest = restPose(s);
  LocalPose base = rest;
  for (auto& b : base) b.rotation = glm::angleAxis(glm::radians(30.0f), kUp);
  LocalPose reference = rest;
  // The reference is turned away from rest on purpose: a difference taken from rest would be 30
  // degrees, not 20, and half of it 15 instead of the 10 expected below.
  for (auto& b : reference) b.rotation = glm::angleAxis(glm::radians(10.0f), kRight);
  LocalPose kick = reference;
  for (auto& b : kick) {
    b.rotation = b.rotation * glm::angleAxis(glm::radians(20.0f), kRight);
    b.translation += Vec3(0, 0, -0.1f);
  }
  LocalPose out = base;
  // The empty mask leaves no bone out: the hips still take the full half weight, 10 of the 20
  // degrees and -0.05 of the -0.1 shift.
  addAdditive(out, kick, reference, {}, 0.5f);
  // The difference is multiplied on the right, in the bone's own turned frame; the axes differ, so
  // the other order would give another rotation.
  const Quat expected = base[0].rotation * glm::angleAxis(glm::radians(10.0f), kRight);
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(expected) * out[0].rotation)), 0.0f, 0.2f);
  EXPECT_NEAR(out[0].translation.z - base[0].translation.z, -0.05f, 1e-6f);
  // The reference added to itself changes nothing.
  out = base;
  addAdditive(out, reference, reference, {}, 1.0f);
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(base[1].rotation) * out[1].rotation)), 0.0f, 0.05f);
}

TEST(Pose, NonFiniteNumbersAreDetected) {
  const Skeleton s = anim_test::smallRig();
  LocalPose pose = restPose(s);
  EXPECT_TRUE(isFinite(pose));
  pose[3].rotation.x = std::nanf("");
  EXPECT_FALSE(isFinite(pose));
  // Starts from a fresh pose so that the infinite scale is the only bad number left to find.
  pose = restPose(s);
  pose[5].scale.y = INFINITY;
  EXPECT_FALSE(isFinite(pose));
}

}  // namespace

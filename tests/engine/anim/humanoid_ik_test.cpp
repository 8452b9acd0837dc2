// The humanoid IK pass on a real skeleton: goals in world space reached by
// the local pose it writes (checked by forward kinematics of its own), the
// character's object placed and turned, look-at over spine and head, the
// pelvis offset, and limbs that are left alone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/humanoid_ik.h"
#include "engine/anim/ragdoll_layout.h"
#include "rig_fixture.h"

namespace engine::anim::test {
namespace {

// World poses of `pose` for a character standing at `root`.
std::vector<JointPose> worldOf(const Skeleton& rig, const LocalPose& pose, const JointPose& root) {
  std::vector<JointPose> model;
  modelPoses(rig, pose, model);
  for (JointPose& m : model) m = {root.position + root.rotation * m.position, glm::normalize(root.rotation * m.rotation)};
  return model;
}

class HumanoidIKTest : public ::testing::Test {
 protected:
  HumanoidIKTest() : rig(anim_test::smallRig()), pose(restPose(rig)) {
    root = {{5, 0, -2}, eulerDegrees({0, 120, 0})};
  }
  Vec3 at(const LocalPose& p, HumanBone role) { return worldOf(rig, p, root)[size_t(rig.find(role))].position; }
  Skeleton rig;
  LocalPose pose;
  JointPose root;
  HumanoidIK ik;
};

TEST_F(HumanoidIKTest, HandsAndFeetReachTheirWorldGoalsInTheLocalPose) {
  const LocalPose before = pose;
  // In front of the chest for the hands, a step up for the left foot.
  const Vec3 right_goal = root.position + root.rotation * Vec3(0.15f, 1.3f, 0.35f);
  const Vec3 left_goal = root.position + root.rotation * Vec3(-0.1f, 1.25f, 0.4f);
  const Vec3 foot_goal = at(before, HumanBone::LeftFoot) + Vec3(0, 0.2f, 0);
  const Quat hand_rot = root.rotation * eulerDegrees({0, 0, 90});
  ik.setGoal(IKLimb::RightHand, right_goal, hand_rot, 1, 1);
  ik.setGoal(IKLimb::LeftHand, left_goal, Quat(1, 0, 0, 0), 1, 0);
  ik.setGoal(IKLimb::LeftFoot, foot_goal, Quat(1, 0, 0, 0), 1, 0);
  ASSERT_TRUE(ik.apply(rig, pose, root));
  const auto w = worldOf(rig, pose, root);
  EXPECT_LT(glm::distance(w[size_t(rig.find(HumanBone::RightHand))].position, right_goal), 0.01f);
  EXPECT_NEAR(std::abs(glm::dot(w[size_t(rig.find(HumanBone::RightHand))].rotation, hand_rot)), 1.0f, 1e-4f);
  EXPECT_LT(glm::distance(w[size_t(rig.find(HumanBone::LeftHand))].position, left_goal), 0.01f);
  EXPECT_LT(glm::distance(w[size_t(rig.find(HumanBone::LeftFoot))].position, foot_goal), 0.01f);
  // The knee bends forward (the character's forward), the right leg and the
  // bone lengths are untouched.
  const Vec3 knee = w[size_t(rig.find(HumanBone::LeftLowerLeg))].position;
  EXPECT_GT(glm::dot(knee - at(before, HumanBone::LeftLowerLeg), root.rotation * kForward), 0.02f);
  for (HumanBone r : {HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot, HumanBone::Head})
    EXPECT_EQ(pose[size_t(rig.find(r))], before[size_t(rig.find(r))]);
  for (size_t i = 0; i < pose.size(); ++i) EXPECT_EQ(pose[i].translation, before[i].translation);
}

TEST_F(HumanoidIKTest, LookAtAndPelvisOffsetComeFirst) {
  const LocalPose before = pose;
  const Vec3 head = at(before, HumanBone::Head);
  const Vec3 target = head + root.rotation * Vec3(3, 1, 3);
  ik.setLookAt(target, LookAtWeights{1, 0.5f, 1, 90});
  ik.setPelvisOffset(-0.15f);
  // The hand goal is where the animated hand was: after the body turned and
  // dropped, the arm reaches back to it.
  const Vec3 hand = at(before, HumanBone::RightHand);
  ik.setGoal(IKLimb::RightHand, hand, Quat(1, 0, 0, 0), 1, 0);
  ASSERT_TRUE(ik.apply(rig, pose, root));
  const auto w = worldOf(rig, pose, root);
  const JointPose& h = w[size_t(rig.find(HumanBone::Head))];
  EXPECT_GT(glm::dot(glm::normalize(h.rotation * kForward), glm::normalize(target - h.position)), 0.9999f);
  EXPECT_NEAR(w[size_t(rig.find(HumanBone::Hips))].position.y, 1.0f - 0.15f, 1e-5f);
  // The spine took its share of the turn.
  EXPECT_GT(glm::angle(pose[size_t(rig.find(HumanBone::Spine))].rotation), glm::radians(5.0f));
  EXPECT_LT(glm::distance(w[size_t(rig.find(HumanBone::RightHand))].position, hand), 0.01f);

  // Cleared: nothing to do, and the pose stays as given.
  ik.clear();
  LocalPose again = before;
  EXPECT_FALSE(ik.apply(rig, again, root));
  EXPECT_EQ(again, before);
}

}  // namespace
}  // namespace engine::anim::test

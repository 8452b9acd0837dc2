// Two-bone IK: reachable goals are met within a centimetre with both bone
// lengths kept, out-of-reach goals give a straight limb pointing at them,
// the bend keeps its side (or follows a pole), weights blend from the pose,
// and broken input never gives NaN. Look-at: weights, the body/head split,
// the angle limit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/anim/ik.h"
#include "engine/anim/look_at.h"

namespace engine::anim::test {
namespace {

// A right leg in the pose of a slight stride: hip at 1 m, knee bent forward.
TwoBoneChain leg() {
  TwoBoneChain c;
  c.root.position = {0.1f, 1.0f, 0.0f};
  c.mid.position = {0.1f, 0.55f, 0.08f};
  c.tip.position = {0.1f, 0.1f, 0.0f};
  c.tip.rotation = eulerDegrees({10, 0, 0});
  return c;
}

float len(const Vec3& v) { return glm::length(v); }

bool finite(const TwoBoneChain& c) {
  for (const JointPose* j : {&c.root, &c.mid, &c.tip})
    if (!finiteVec(j->position) || !finiteQuat(j->rotation)) return false;
  return true;
}

// Bone lengths and the rigid bodies of the bones: the tip must sit where
// the turned bones put it.
void expectLimbIntact(const TwoBoneChain& before, const TwoBoneChain& after, const TwoBoneResult& r) {
  EXPECT_NEAR(len(after.mid.position - after.root.position), len(before.mid.position - before.root.position), 1e-4f);
  EXPECT_NEAR(len(after.tip.position - after.mid.position), len(before.tip.position - before.mid.position), 1e-4f);
  const Vec3 mid = after.root.position + r.root_delta * (before.mid.position - before.root.position);
  EXPECT_LT(len(mid - after.mid.position), 1e-4f);
}

TEST(TwoBoneIK, ReachesReachableGoalsKeepingLengths) {
  const Vec3 goals[] = {{0.1f, 0.3f, 0.2f}, {0.3f, 0.5f, -0.2f}, {-0.2f, 0.3f, 0.3f},
                        {0.1f, 1.0f, 0.5f}, {0.1f, 0.95f, 0.1f}, {0.5f, 0.9f, 0.0f}};
  for (const Vec3& g : goals) {
    SCOPED_TRACE(testing::Message() << "goal " << g.x << " " << g.y << " " << g.z);
    const TwoBoneChain before = leg();
    TwoBoneChain c = before;
    const TwoBoneResult r = solveTwoBone(c, IKGoal{g, {}, 1.0f, 0.0f});
    ASSERT_TRUE(r.solved);
    EXPECT_TRUE(r.reached);
    EXPECT_LT(len(c.tip.position - g), 0.01f);
    expectLimbIntact(before, c, r);
    // The tip's rotation follows the lower bone (no rotation goal).
    EXPECT_NEAR(glm::dot(c.tip.rotation, r.mid_delta * before.tip.rotation), 1.0f, 1e-4f);
  }
}

TEST(TwoBoneIK, OutOfReachGoalGivesStraightLimbPointingAtIt) {
  for (const Vec3& g : {Vec3{0.1f, -2.0f, 0.0f}, Vec3{3.0f, 1.0f, 1.0f}, Vec3{0.1f, 1e6f, 0.0f}}) {
    const TwoBoneChain before = leg();
    TwoBoneChain c = before;
    const TwoBoneResult r = solveTwoBone(c, IKGoal{g, {}, 1.0f, 0.0f});
    ASSERT_TRUE(r.solved);
    EXPECT_FALSE(r.reached);
    ASSERT_TRUE(finite(c));
    expectLimbIntact(before, c, r);
    const Vec3 toward = glm::normalize(g - c.root.position);
    EXPECT_GT(glm::dot(glm::normalize(c.mid.position - c.root.position), toward), 0.999f);
    EXPECT_GT(glm::dot(glm::normalize(c.tip.position - c.mid.position), toward), 0.999f);
  }
}

TEST(TwoBoneIK, KeepsTheBendSideOrFollowsAPole) {
  struct Case {
    bool use_pole;
    Vec3 pole;
    Vec3 bend;  // the side the knee must end on
  };
  for (const Case& k : {Case{false, {}, {0, 0, 1}}, Case{true, {0.1f, 0.6f, -3.0f}, {0, 0, -1}},
                        Case{true, {2.0f, 0.6f, 0.0f}, {1, 0, 0}}}) {
    TwoBoneChain c = leg();
    TwoBoneSettings s;
    s.use_pole = k.use_pole;
    s.pole = k.pole;
    const Vec3 goal{0.1f, 0.4f, 0.05f};
    solveTwoBone(c, IKGoal{goal, {}, 1.0f, 0.0f}, s);
    const Vec3 line = glm::normalize(goal - c.root.position);
    Vec3 off = c.mid.position - c.root.position;
    off -= line * glm::dot(off, line);
    EXPECT_GT(glm::dot(glm::normalize(off), k.bend), 0.99f);
  }
  // A straight animated leg bends towards the hint.
  TwoBoneChain c;
  c.root.position = {0, 1, 0};
  c.mid.position = {0, 0.5f, 0};
  c.tip.position = {0, 0, 0};
  TwoBoneSettings s;
  s.bend_hint = {0, 0, 1};
  solveTwoBone(c, IKGoal{{0, 0.3f, 0}, {}, 1.0f, 0.0f}, s);
  EXPECT_GT(c.mid.position.z, 0.3f);
  EXPECT_NEAR(c.mid.position.x, 0.0f, 1e-4f);
}

TEST(TwoBoneIK, WeightsBlendFromThePose) {
  const Vec3 goal{0.1f, 0.4f, 0.3f};
  const Quat goal_rot = eulerDegrees({0, 90, 0});
  const TwoBoneChain before = leg();
  struct Case {
    float pos_w, rot_w;
  };
  for (const Case& k : {Case{0, 0}, Case{0.25f, 0}, Case{0.5f, 0.5f}, Case{1, 1}, Case{0, 1}, Case{2, -1}}) {
    SCOPED_TRACE(testing::Message() << "weights " << k.pos_w << " " << k.rot_w);
    TwoBoneChain c = before;
    solveTwoBone(c, IKGoal{goal, goal_rot, k.pos_w, k.rot_w});
    const float pw = std::clamp(k.pos_w, 0.0f, 1.0f), rw = std::clamp(k.rot_w, 0.0f, 1.0f);
    EXPECT_LT(len(c.tip.position - glm::mix(before.tip.position, goal, pw)), 0.01f);
    // The rotation goal: rw of the way from the limb's own rotation.
    Quat own = before.tip.rotation;
    if (pw > 0) {
      TwoBoneChain p = before;
      own = solveTwoBone(p, IKGoal{goal, {}, pw, 0}).mid_delta * before.tip.rotation;
    }
    EXPECT_NEAR(std::abs(glm::dot(c.tip.rotation, glm::slerp(own, goal_rot, rw))), 1.0f, 1e-4f);
    if (pw == 0 && rw == 0) {
      EXPECT_EQ(c.mid.position, before.mid.position);
      EXPECT_EQ(c.root.rotation, before.root.rotation);
    }
  }
}

TEST(TwoBoneIK, BrokenInputNeverGivesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Goal at the root (too close), on the root-tip line, NaN and infinite goals.
  for (const Vec3& g : {Vec3{0.1f, 1.0f, 0.0f}, Vec3{0.1f, 0.99f, 0.0f}, Vec3{nan, 0, 0}, Vec3{0, inf, 0}}) {
    TwoBoneChain c = leg();
    solveTwoBone(c, IKGoal{g, Quat(nan, 0, 0, 0), 1.0f, 1.0f});
    EXPECT_TRUE(finite(c));
  }
  // Zero-length bones, NaN in the pose, NaN weights: left unchanged.
  TwoBoneChain zero = leg();
  zero.mid.position = zero.root.position;
  EXPECT_FALSE(solveTwoBone(zero, IKGoal{{0, 0, 0}, {}, 1, 0}).solved);
  TwoBoneChain bad = leg();
  bad.mid.rotation = Quat(nan, 0, 0, 0);
  EXPECT_FALSE(solveTwoBone(bad, IKGoal{{0, 0, 0}, {}, 1, 0}).solved);
  TwoBoneChain c = leg();
  EXPECT_FALSE(solveTwoBone(c, IKGoal{{0, 0, 0}, {}, nan, nan}).solved);
  EXPECT_TRUE(finite(c));
}

// --- look-at ---------------------------------------------------------------------

// Spine, chest, neck, head of a character facing +Z; the head looks along +Z.
std::array<JointPose, 4> upperBody() {
  std::array<JointPose, 4> b;
  b[0].position = {0, 1.0f, 0};
  b[1].position = {0, 1.25f, 0};
  b[2].position = {0, 1.5f, 0};
  b[3].position = {0, 1.6f, 0};
  return b;
}

float facingAngle(const JointPose& head, const Vec3& target) {
  const Vec3 f = head.rotation * kForward;
  return glm::degrees(std::acos(std::clamp(glm::dot(f, glm::normalize(target - head.position)), -1.0f, 1.0f)));
}

TEST(LookAt, WeightsSpreadTheTurnOverBodyAndHead) {
  // 60 degrees to the left, far away so the pivots' motion does not matter.
  const Vec3 target = Vec3{0, 1.6f, 0} + 1000.0f * Vec3{std::sin(glm::radians(60.0f)), 0, std::cos(glm::radians(60.0f))};
  struct Case {
    float weight, body, head;
    float angle_after;  // degrees still to go
    bool body_turns;
  };
  for (const Case& k : {Case{0, 1, 1, 60, false}, Case{1, 0, 1, 0, false}, Case{1, 0.5f, 1, 0, true},
                        Case{1, 0.5f, 0, 30, true}, Case{1, 1, 0, 0, true}, Case{0.5f, 0, 1, 30, false},
                        Case{0.9f, 0, 0.8f, 60 * (1 - 0.72f), false}}) {
    SCOPED_TRACE(testing::Message() << "weights " << k.weight << " " << k.body << " " << k.head);
    auto bones = upperBody();
    std::array<Quat, 4> deltas;
    LookAtChain chain{bones, 2};
    const LookAtResult r = solveLookAt(chain, target, LookAtWeights{k.weight, k.body, k.head, 90}, deltas);
    EXPECT_NEAR(r.angle_before, 60.0f, 0.01f);
    EXPECT_NEAR(facingAngle(bones[3], target), k.angle_after, 0.05f);
    const float spine_turn = glm::degrees(glm::angle(deltas[0]));
    const float chest_turn = glm::degrees(glm::angle(glm::inverse(deltas[0]) * deltas[1]));
    if (k.body_turns) {
      // The body's share split over spine and chest alike.
      EXPECT_GT(spine_turn, 1.0f);
      EXPECT_NEAR(spine_turn, chest_turn, 0.05f);
    } else {
      EXPECT_LT(spine_turn + chest_turn, 1e-3f);
    }
  }
}

TEST(LookAt, TurnsNoFurtherThanTheLimitAndIgnoresBrokenInput) {
  auto bones = upperBody();
  const Vec3 behind{0, 1.6f, -10};
  solveLookAt(LookAtChain{bones, 2}, behind, LookAtWeights{1, 0.5f, 1, 70});
  EXPECT_NEAR(facingAngle(bones[3], behind), 110.0f, 0.1f);
  // NaN target, a target at the head, no bones: unchanged.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vec3& t : {Vec3{nan, 0, 0}, Vec3{0, 1.6f, 0}}) {
    auto b = upperBody();
    EXPECT_FALSE(solveLookAt(LookAtChain{b, 2}, t, LookAtWeights{1, 1, 1, 90}).solved);
    EXPECT_EQ(b[3].rotation, Quat(1, 0, 0, 0));
  }
  EXPECT_FALSE(solveLookAt(LookAtChain{}, behind, LookAtWeights{1, 1, 1, 90}).solved);
}

}  // namespace
}  // namespace engine::anim::test

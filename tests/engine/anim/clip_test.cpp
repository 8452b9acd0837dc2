#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "rig_fixture.h"

namespace {
using namespace engine;
using namespace engine::anim;

Quat yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), kUp); }
// Heading of the rotated forward axis, degrees (+90 turns +z into +x).
float yawOf(const Quat& q) {
  const Vec3 f = q * kForward;
  return glm::degrees(std::atan2(f.x, f.z));
}

// A one-second walk-like loop: the left upper leg swings 0 -> 40 -> 0 degrees
// about +y (yaw keeps the test readable), the root moves 1.2 m forward per cycle,
// and a footstep event at 0.25 s and 0.75 s.
Clip swingLoop() {
  Clip c;
  c.name = "swing";
  c.length = 1.0f;
  c.loop = true;
  c.tracks.push_back(BoneTrack{"LeftUpperLeg", {{0.0f, yaw(0)}, {0.5f, yaw(40)}}, {}});
  c.tracks.push_back(BoneTrack{"Hips", {}, {{0.0f, Vec3(0)}, {0.5f, Vec3(0, 0.1f, 0)}}});
  c.root_translation = {{0.0f, Vec3(0)}, {1.0f, Vec3(0, 0, 1.2f)}};
  c.events = {{0.25f, "FootL"}, {0.75f, "FootR"}};
  return c;
}

TEST(Clip, KeysInterpolateAndLoopAcrossTheSeam) {
  const Clip clip = swingLoop();
  const Skeleton rig = anim_test::smallRig();
  const ClipBinding binding = bindClip(clip, rig);
  EXPECT_TRUE(binding.missing.empty());
  const LocalPose rest = restPose(rig);
  LocalPose pose;
  const size_t leg = static_cast<size_t>(rig.find(HumanBone::LeftUpperLeg));
  const size_t hips = static_cast<size_t>(rig.find(HumanBone::Hips));
  struct Case {
    float time;
    float leg_yaw;   // degrees
    float hips_up;   // m above rest
  };
  // After the last key (0.5 s) a loop runs back to the first key at 1.0 s;
  // times past the length wrap; negative times wrap too.
  for (const Case c : {Case{0.0f, 0, 0}, Case{0.25f, 20, 0.05f}, Case{0.5f, 40, 0.1f}, Case{0.75f, 20, 0.05f},
                       Case{1.25f, 20, 0.05f}, Case{3.5f, 40, 0.1f}, Case{-0.25f, 20, 0.05f}}) {
    sampleClip(clip, binding, rest, c.time, pose);
    EXPECT_NEAR(yawOf(pose[leg].rotation), c.leg_yaw, 0.3f) << c.time;
    EXPECT_NEAR(pose[hips].translation.y - rest[hips].translation.y, c.hips_up, 1e-4f) << c.time;
    // Bones without a track stay at rest.
    EXPECT_EQ(pose[static_cast<size_t>(rig.find(HumanBone::Head))], rest[static_cast<size_t>(rig.find(HumanBone::Head))]);
  }
  // Without the loop the last key holds.
  Clip once = clip;
  once.loop = false;
  sampleClip(once, binding, rest, 0.9f, pose);
  EXPECT_NEAR(yawOf(pose[leg].rotation), 40.0f, 0.3f);
}

TEST(Clip, RotationKeysAreRelativeToTheRestRotation) {
  Skeleton rig;
  rig.addBone("Hips", kNoBone, Vec3(0, 1, 0), yaw(90));
  rig.assignRolesByName();
  Clip clip;
  clip.tracks.push_back(BoneTrack{"Hips", {{0.0f, yaw(10)}}, {}});
  LocalPose pose;
  sampleClip(clip, bindClip(clip, rig), restPose(rig), 0.0f, pose);
  EXPECT_NEAR(yawOf(pose[0].rotation), 100.0f, 0.1f);
}

TEST(Clip, TracksOfBonesTheRigLacksAreListedAndLeftOut) {
  Clip clip = swingLoop();
  clip.tracks.push_back(BoneTrack{"LeftToes", {{0.0f, yaw(30)}}, {}});
  clip.tracks.push_back(BoneTrack{"Tail", {{0.0f, yaw(30)}}, {}});
  const Skeleton rig = anim_test::smallRig();
  const ClipBinding binding = bindClip(clip, rig);
  EXPECT_EQ(binding.missing, (std::vector<std::string>{"LeftToes", "Tail"}));
  LocalPose pose;
  sampleClip(clip, binding, restPose(rig), 0.5f, pose);
  EXPECT_EQ(pose.size(), static_cast<size_t>(rig.boneCount()));
}

TEST(Clip, RootDeltaAddsUpOverCyclesAndTurns) {
  const Clip clip = swingLoop();
  struct Case {
    float t0, t1, forward;
  };
  for (const Case c : {Case{0.0f, 0.5f, 0.6f}, Case{0.25f, 0.75f, 0.6f}, Case{0.75f, 1.25f, 0.6f},
                       Case{0.5f, 2.5f, 2.4f}, Case{0.0f, 1.0f, 1.2f}, Case{0.3f, 0.3f, 0.0f}}) {
    const RootDelta d = clip.rootDelta(c.t0, c.t1);
    EXPECT_NEAR(d.translation.z, c.forward, 1e-4f) << c.t0 << ".." << c.t1;
  }
  // A quarter turn while walking 1 m forward over one second: the delta is in
  // the frame of the start of the interval, so the second half walks along
  // the turned heading.
  Clip turn;
  turn.length = 1.0f;
  turn.loop = true;
  turn.root_translation = {{0.0f, Vec3(0)}, {0.5f, Vec3(0, 0, 1)}, {1.0f, Vec3(1, 0, 1)}};
  turn.root_rotation = {{0.0f, yaw(0)}, {0.5f, yaw(90)}, {1.0f, yaw(90)}};
  const RootDelta second_half = turn.rootDelta(0.5f, 1.0f);
  EXPECT_NEAR(glm::distance(second_half.translation, Vec3(0, 0, 1)), 0.0f, 1e-4f)
      << "+x in the clip's frame is straight ahead once the root has turned to face it";
  const RootDelta whole = turn.rootDelta(0.0f, 0.5f).then(second_half);
  EXPECT_NEAR(glm::distance(whole.translation, Vec3(1, 0, 1)), 0.0f, 1e-4f);
  EXPECT_NEAR(yawOf(whole.rotation), 90.0f, 0.1f);
  // Two cycles: two quarter turns.
  EXPECT_NEAR(glm::degrees(glm::angle(turn.rootDelta(0.0f, 2.0f).rotation)), 180.0f, 0.2f);
}

TEST(Clip, EventsFireOncePerCrossingEvenWhenAFrameSkipsOverThem) {
  Clip clip = swingLoop();
  struct Case {
    float t0, t1;
    std::vector<std::string> fired;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.2f, {}},
      {0.2f, 0.3f, {"FootL"}},
      // Frames meet at the mark: [t0, t1) gives it to the later frame only.
      {0.2f, 0.25f, {}},
      {0.25f, 0.3f, {"FootL"}},
      {0.2f, 0.8f, {"FootL", "FootR"}},
      {0.8f, 1.3f, {"FootL"}},
      {0.1f, 2.1f, {"FootL", "FootR", "FootL", "FootR"}},
      {0.3f, 0.3f, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fired;
    clip.eventsBetween(c.t0, c.t1, [&](const ClipEvent& e) { fired.push_back(e.method); });
    EXPECT_EQ(fired, c.fired) << c.t0 << ".." << c.t1;
  }
  // Played once, an event on the last instant fires when the end is reached,
  // and not again while the clip holds its end.
  clip.loop = false;
  clip.events = {{1.0f, "Done"}};
  std::vector<std::string> fired;
  auto record = [&](const ClipEvent& e) { fired.push_back(e.method); };
  clip.eventsBetween(0.9f, 1.1f, record);
  clip.eventsBetween(1.1f, 1.3f, record);
  EXPECT_EQ(fired, std::vector<std::string>{"Done"});
}

}  // namespace

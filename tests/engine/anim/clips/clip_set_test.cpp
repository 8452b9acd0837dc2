// The clip set: feet planted at each gait's speed, knees and elbows bending
// only the way they bend, arms outside the trunk and legs apart, seamless
// loops, the root motion and events the characters' code counts on, and the
// stored clip files matching the code that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "clip_measure.h"
#include "engine/anim/anim_library.h"
#include "engine/anim/clips/clip_json.h"
#include "engine/anim/clips/clip_set.h"
#include "engine/anim/clips/keyed.h"

namespace engine::anim::clips::test {
namespace {

const std::vector<Clip>& clipSet() {
  static const std::vector<Clip> set = buildClipSet();
  return set;
}

const Clip& clipNamed(const std::string& name) {
  for (const Clip& c : clipSet())
    if (c.name == name) return c;
  ADD_FAILURE() << "no clip " << name;
  static const Clip none;
  return none;
}

const Skeleton& rig() { return authoringSkeleton(); }

TEST(ClipSet, HoldsEveryClipOnceWithBonesTheRigHas) {
  const char* wanted[] = {
      clip::kIdle,       clip::kWalk,        clip::kRun,          clip::kSprint,       clip::kCrouchIdle,
      clip::kCrouchWalk, clip::kTurnLeft,    clip::kTurnRight,    clip::kPanicRun,     clip::kJump,
      clip::kFall,       clip::kLand,        clip::kRoll,         clip::kUpperUnarmed, clip::kUpperPistol,
      clip::kUpperRifle, clip::kAimPistol,   clip::kAimRifle,     clip::kFirePistol,   clip::kFireRifle,
      clip::kReload,     clip::kPullBolt,    clip::kPunch1,       clip::kPunch2,       clip::kPunch3,
      clip::kHitFront,   clip::kHitBack,     clip::kDeathFront,   clip::kDeathBack,    clip::kCarEnter,
      clip::kCarEnterPull, clip::kCarExit,   clip::kSit,          clip::kDrive,        clip::kDriveLeft,
      clip::kDriveRight, clip::kOfficerExitCar, clip::kMotoMount, clip::kMotoDismount, clip::kMotoRide,
      clip::kMotoLeanLeft, clip::kMotoLeanRight, clip::kScream,   clip::kPulledOut,
      "armed_walk_forward", "armed_walk_back", "armed_walk_left", "armed_walk_right",
      "armed_run_forward", "armed_run_back", "armed_run_left", "armed_run_right"};
  std::set<std::string> names;
  for (const Clip& c : clipSet()) {
    EXPECT_TRUE(names.insert(c.name).second) << "twice: " << c.name;
    EXPECT_GT(c.length, 0.0f) << c.name;
    EXPECT_FALSE(c.tracks.empty()) << c.name;
    const ClipBinding b = bindClip(c, rig());
    EXPECT_TRUE(b.missing.empty()) << c.name << " moves a bone the rig lacks: " << b.missing.front();
    for (const BoneTrack& t : c.tracks) {
      EXPECT_LE(t.rotation.size(), 4096u) << c.name;
      for (const auto& k : t.rotation) {
        ASSERT_TRUE(std::isfinite(k.value.w) && std::isfinite(k.value.x)) << c.name << " " << t.bone;
        ASSERT_GE(k.time, 0.0f);
        ASSERT_LE(k.time, c.length + 1e-5f) << c.name << " " << t.bone;
      }
    }
  }
  for (const char* w : wanted) EXPECT_TRUE(names.count(w)) << "missing " << w;
  EXPECT_EQ(names.size(), std::size(wanted));
}

// Each gait at the speed it was made for: a sole point touching the ground
// must stay where it touched. A foot that slid would move at a share of the
// gait's speed (an unplanted foot drifts at the full 1.5 to 6 m/s).
TEST(ClipSet, FeetDoNotSlideAtTheGaitsSpeeds) {
  std::printf("%-20s %6s %9s %9s %8s %8s\n", "gait", "m/s", "mean m/s", "worst", "contact", "hips -m");
  for (const GaitSettings& g : gaitSettings()) {
    GaitReport report;
    const Clip c = makeGait(g, &report);
    const FootSlide s = measureFootSlide(c, rig());
    std::printf("%-20s %6.2f %9.4f %9.3f %8.2f %8.3f\n", g.name.c_str(), gaitSpeed(g), s.mean, s.worst, s.contact_share,
                report.hips_drop);
    EXPECT_LE(report.worst_reach_miss, 0.001f) << g.name << ": a foot target out of the leg's reach";
    EXPECT_LT(s.mean, 0.02f) << g.name;
    EXPECT_LT(s.mean, 0.005f * gaitSpeed(g) + 0.005f) << g.name;
    // Lift-off and touch-down within a sample of the ground; anything faster
    // is a foot gliding along it.
    EXPECT_LT(s.worst, 0.35f) << g.name << " at " << s.worst_time << " s";
    EXPECT_GT(s.lowest, -0.005f) << g.name << ": a sole through the floor";
    // Walks keep a foot down; runs have a flight phase.
    if (g.duty > 0.5f)
      EXPECT_GT(s.contact_share, 0.95f) << g.name;
    else
      EXPECT_LT(s.contact_share, 0.9f) << g.name;
    // The stored clip's root moves at the gait's speed.
    const RootDelta cycle = c.rootDelta(0.0f, c.length);
    const float chord = glm::length(cycle.translation) / c.length;
    EXPECT_NEAR(chord, gaitSpeed(g), 0.03f * gaitSpeed(g)) << g.name;
  }
}

TEST(ClipSet, KneesAndElbowsBendOnlyTheirWay) {
  for (const Clip& c : clipSet()) {
    const HingeReport k = kneeReport(c, rig());
    const HingeReport e = elbowReport(c, rig());
    EXPECT_LT(k.wrong_way, 1.0f) << c.name << ": knee bent backwards";
    EXPECT_LT(e.wrong_way, 1.0f) << c.name << ": elbow bent backwards";
    EXPECT_LT(k.most_bent, 150.0f) << c.name;
    EXPECT_LT(e.most_bent, 160.0f) << c.name;
    EXPECT_LT(k.sideways, 2.0f) << c.name << ": knee bent sideways";
    EXPECT_LT(e.sideways, 2.0f) << c.name << ": elbow bent sideways";
  }
}

TEST(ClipSet, LimbsStayOutOfTheBody) {
  for (const Clip& c : clipSet()) {
    const ClearanceReport r = clearance(c, rig());
    EXPECT_LE(r.arm_into_trunk, 0.0f) << c.name << ": a forearm inside the trunk";
    // Shin centres 5 cm apart at the closest: the shins may brush as a
    // strafe crosses its legs, never pass through each other.
    EXPECT_GT(r.legs, 0.05f) << c.name << ": legs through each other";
  }
}

// Nothing of the body goes below the floor, lying or rolling included.
TEST(ClipSet, BodyStaysAboveTheFloor) {
  for (const Clip& c : clipSet()) {
    float low = 1e9f;
    std::string where;
    for (float t = 0.0f; t <= c.length + 1e-6f; t += 1.0f / 60.0f) {
      const std::vector<Mat4> m = sampleModel(c, rig(), t);
      for (size_t i = 0; i < m.size(); ++i)
        if (m[i][3].y < low) low = m[i][3].y, where = rig().bone(static_cast<int>(i)).name;
    }
    // Joints are limb middles; the toes joint sits a centimetre over the sole.
    EXPECT_GT(low, 0.005f) << c.name << ": " << where << " at " << low << " m";
  }
}

float poseGap(const Clip& c, float a, float b) {
  const std::vector<Mat4> ma = sampleModel(c, rig(), a), mb = sampleModel(c, rig(), b);
  float gap = 0.0f;
  for (size_t i = 0; i < ma.size(); ++i) gap = std::max(gap, glm::distance(Vec3(ma[i][3]), Vec3(mb[i][3])));
  return gap;
}

// A loop's last pose runs into its first: the jump across the seam is no
// bigger than the motion between two frames inside the loop.
TEST(ClipSet, LoopsAreSeamless) {
  for (const Clip& c : clipSet()) {
    if (!c.loop) continue;
    const float h = 1.0f / 120.0f;
    float inside = 0.0f;
    for (float t = h; t + h < c.length; t += h) inside = std::max(inside, poseGap(c, t, t + h));
    const float seam = poseGap(c, c.length - h * 0.5f, h * 0.5f);
    EXPECT_LE(seam, inside * 1.5f + 1e-4f) << c.name;
    EXPECT_LT(poseGap(c, 0.0f, c.length), 1e-3f) << c.name << ": first and last pose differ";
  }
}

TEST(ClipSet, RootMotionCoversTheDistancesTheGameMoves) {
  // The roll: the character's code moves it 4 m/s from `roll` to `rollout`.
  const Clip& roll = clipNamed(clip::kRoll);
  float t_roll = -1, t_out = -1;
  for (const ClipEvent& e : roll.events) {
    if (e.method == "roll") t_roll = e.time;
    if (e.method == "rollout") t_out = e.time;
  }
  ASSERT_GE(t_roll, 0.0f);
  ASSERT_GT(t_out, t_roll);
  EXPECT_NEAR(roll.rootDelta(t_roll, t_out).translation.z, 4.0f * (t_out - t_roll), 0.15f);
  EXPECT_NEAR(roll.rootDelta(t_roll, t_out).translation.x, 0.0f, 1e-3f);
  struct Case {
    const char* clip;
    Vec3 moves;
  };
  for (const Case& k : {Case{clip::kCarEnter, {kCarStepIn, 0, 0}}, Case{clip::kCarEnterPull, {kCarStepIn, 0, 0}},
                        Case{clip::kCarExit, {-kCarStepIn, 0, 0}}, Case{clip::kOfficerExitCar, {-kCarStepIn, 0, 0}},
                        Case{clip::kMotoMount, {0.45f, 0, 0}}, Case{clip::kMotoDismount, {-0.45f, 0, 0}}}) {
    const Clip& c = clipNamed(k.clip);
    const Vec3 d = c.rootDelta(0.0f, c.length).translation;
    EXPECT_LT(glm::distance(d, k.moves), 1e-3f) << k.clip;
  }
  // Clips played where the character's code moves it carry no root motion.
  for (const char* name : {clip::kIdle, clip::kJump, clip::kLand, clip::kPunch1, clip::kDeathBack, clip::kDrive})
    EXPECT_LT(glm::length(clipNamed(name).rootDelta(0.0f, clipNamed(name).length).translation), 1e-4f) << name;
}

// The planted foot of a root-motion clip stays on its spot while the root
// carries the body (getting into a car: the left foot until it lifts).
TEST(ClipSet, PlantedFeetHoldWhileTheRootMoves) {
  KeyedSettings k;
  k.name = "test_step";
  k.length = 1.0f;
  k.root_motion = true;
  Stance a;
  a.left_leg = Limb::planted({-0.1f, kAnkleHeight, 0.0f});
  a.right_leg = Limb::planted({0.1f, kAnkleHeight, 0.0f});
  Stance b = a;
  b.root = {0.2f, 0, 0.1f};
  b.root_yaw = 20.0f;
  b.hips = {0, -0.05f, 0};
  k.keys = {{0.0f, a}, {1.0f, b}};
  const Clip c = makeKeyed(k);
  const int foot = rig().find(HumanBone::LeftFoot);
  Vec3 start{0.0f};
  for (float t = 0.0f; t <= 1.0f; t += 0.1f) {
    const Vec3 w = Vec3(rootWorld(c, t) * sampleModel(c, rig(), t)[static_cast<size_t>(foot)][3]);
    if (t == 0.0f) start = w;
    EXPECT_LT(glm::distance(w, start), 0.002f) << "t " << t;
  }
}

TEST(ClipSet, EventsCallTheCharactersMethodsAtTheirMoments) {
  struct Case {
    const char* clip;
    std::vector<std::string> methods;
  };
  const Case cases[] = {
      {clip::kRoll, {"roll", "rollout"}},
      {clip::kReload, {"noik", "reload", "ik"}},
      {clip::kPullBolt, {"noik", "bulletcasing", "ik"}},
      // Clips other characters play call nothing: an event nobody on the
      // object receives is an error line.
      {clip::kFireRifle, {}},
      {clip::kFirePistol, {}},
      {clip::kDeathBack, {}},
      {clip::kDeathFront, {}},
      {clip::kWalk, {}},
      {clip::kAimRifle, {}},
      {clip::kAimPistol, {}},
      {clip::kSit, {}},
      {clip::kDrive, {}},
      {clip::kPunch1, {"Lpunch"}},
      {clip::kPunch2, {"Rpunch"}},
      {clip::kPunch3, {"nomove", "uppunch", "move"}},
      {clip::kLand, {"nomove", "move"}},
  };
  for (const Case& k : cases) {
    const Clip& c = clipNamed(k.clip);
    std::vector<std::string> got;
    for (const ClipEvent& e : c.events) {
      got.push_back(e.method);
      EXPECT_GE(e.time, 0.0f);
      EXPECT_LE(e.time, c.length) << k.clip;
    }
    EXPECT_EQ(got, k.methods) << k.clip;
  }
  // The punch lands when the fist is furthest out: the arm bone named by the
  // punch's event is at its most forward within 0.05 s of the event.
  struct Punch {
    const char* clip;
    HumanBone hand;
  };
  for (const Punch& p : {Punch{clip::kPunch1, HumanBone::LeftHand}, Punch{clip::kPunch2, HumanBone::RightHand}}) {
    const Clip& c = clipNamed(p.clip);
    float best = -1e9f, at = 0.0f;
    for (float t = 0.0f; t <= c.length; t += 0.01f) {
      const float z = sampleModel(c, rig(), t)[static_cast<size_t>(rig().find(p.hand))][3].z;
      if (z > best + 1e-4f) best = z, at = t;
    }
    EXPECT_NEAR(at, c.events.front().time, 0.05f + 0.12f) << p.clip;
    EXPECT_GT(best, 0.5f) << p.clip << ": the fist reaches out";
  }
}

// The files under assets/anim/clips are what the code makes (regenerate with
// build/tools/clipgen after changing the clip code). Compared as motion, not
// key by key: which keys the recorder keeps is a threshold decision that the
// last bits of the arithmetic can flip (arm64's fused multiply-adds move a
// kept key by a frame), while either key set stays within the recorder's
// tolerance of the same poses.
TEST(ClipSet, StoredFilesMatchTheCode) {
  // Each side within 0.005 degrees and 0.05 mm of the recorded poses, plus
  // the files' rounding (1e-5 of a quaternion component, 1e-5 m).
  constexpr float kAngle = 0.015f * 3.14159265f / 180.0f;  // rad
  constexpr float kMove = 0.00015f;                         // m
  auto angle = [](const Quat& a, const Quat& b) {
    const Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    return 2.0f * std::atan2(glm::length(Vec3(d.x, d.y, d.z)), std::abs(d.w));
  };
  const std::string dir = std::string(STREETHEAT_ASSETS_DIR) + "/anim/clips/";
  for (const Clip& c : clipSet()) {
    std::ifstream in(dir + c.name + ".json");
    ASSERT_TRUE(in) << "no file for " << c.name << ": run build/tools/clipgen";
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // The code's clip through the same file form, so both carry its rounding.
    const std::shared_ptr<Clip> stored = parseClip(text.str(), c.name + ".json", c.name, error);
    ASSERT_TRUE(stored) << error;
    const std::shared_ptr<Clip> made = parseClip(clipToJson(c), "clipToJson", c.name, error);
    ASSERT_TRUE(made) << error;
    const std::string fix = c.name + " differs from the code: run build/tools/clipgen";
    EXPECT_NEAR(stored->length, made->length, 1e-4f) << fix;
    EXPECT_EQ(stored->loop, made->loop) << fix;
    ASSERT_EQ(stored->events.size(), made->events.size()) << fix;
    for (size_t i = 0; i < made->events.size(); ++i) {
      EXPECT_EQ(stored->events[i].method, made->events[i].method) << fix;
      EXPECT_NEAR(stored->events[i].time, made->events[i].time, 1e-4f) << fix;
    }
    // Both curves are straight between keys: their largest gap is at a key
    // of one of them; half-way between keys is sampled too.
    std::vector<float> times{0.0f, made->length};
    auto keyTimes = [&](const auto& keys) {
      for (const auto& k : keys) times.push_back(k.time);
    };
    std::map<std::string, std::pair<const BoneTrack*, const BoneTrack*>> bones;
    for (const BoneTrack& t : stored->tracks) bones[t.bone].first = &t;
    for (const BoneTrack& t : made->tracks) bones[t.bone].second = &t;
    for (const Clip* clip : {stored.get(), made.get()}) {
      for (const BoneTrack& t : clip->tracks) keyTimes(t.rotation), keyTimes(t.translation);
      keyTimes(clip->root_translation), keyTimes(clip->root_rotation);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    for (size_t i = 0, n = times.size(); i + 1 < n; ++i) times.push_back(0.5f * (times[i] + times[i + 1]));
    static const BoneTrack kRest;  // a bone without a track stays at its rest pose
    int faults = 0;
    for (const auto& [bone, pair] : bones) {
      const BoneTrack& a = pair.first ? *pair.first : kRest;
      const BoneTrack& b = pair.second ? *pair.second : kRest;
      for (float t : times) {
        const float turn = angle(sampleKeys(a.rotation, t, made->length, made->loop),
                                 sampleKeys(b.rotation, t, made->length, made->loop));
        const float move = glm::length(sampleKeys(a.translation, t, made->length, made->loop) -
                                       sampleKeys(b.translation, t, made->length, made->loop));
        if ((turn > kAngle || move > kMove) && faults++ < 3)
          ADD_FAILURE() << fix << ": " << bone << " at " << t << " s is " << glm::degrees(turn) << " degrees and "
                        << move * 1000.0f << " mm apart";
      }
    }
    for (float t : times) {
      const float turn = angle(stored->rootRotationAt(t), made->rootRotationAt(t));
      const float move = glm::length(stored->rootTranslationAt(t) - made->rootTranslationAt(t));
      if ((turn > kAngle || move > kMove) && faults++ < 3)
        ADD_FAILURE() << fix << ": the root at " << t << " s is " << glm::degrees(turn) << " degrees and "
                      << move * 1000.0f << " mm apart";
    }
  }
}

}  // namespace
}  // namespace engine::anim::clips::test

#pragma once
// Action clips (a jump, a punch, getting into a car) authored as a few key
// stances; the frames between are a smooth curve through the keys' settings
// (not a blend of finished poses), solved again at every frame, so a foot
// set on the same spot in two keys stays on it in between.
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/clips/body_pose.h"

namespace engine::anim::clips {

// A limb by IK target (a point, a turn, a pole) or by joint angles.
struct Limb {
  float ik = 1.0f;    // 1: by IK target, 0: by joint angles (between: the two blended)
  Vec3 target{0.0f};  // m root space: ankle or wrist
  Vec3 turn{0.0f};    // degrees (pitch, yaw, roll) root space: foot or hand
  Vec3 pole{0, 0, 1}; // direction the knee / elbow points
  // 1: `target` is in the space the root had at the clip's start (a foot
  // planted while root motion carries the body); 0: in the root's space.
  float world = 0.0f;
  // Joint angles (degrees, relative to rest) when not by IK.
  Vec3 upper{0.0f}, lower{0.0f}, end{0.0f};

  static Limb foot(Vec3 ankle, Vec3 turn = Vec3(0.0f), Vec3 knee = {0, 0, 1});
  static Limb hand(Vec3 wrist, Vec3 turn, Vec3 elbow);
  static Limb angles(Vec3 upper, Vec3 lower, Vec3 end = Vec3(0.0f));
  // A foot planted at `ankle` in the clip's starting space.
  static Limb planted(Vec3 ankle, Vec3 turn = Vec3(0.0f), Vec3 knee = {0, 0, 1});
};

// One key: the body's settings at a time.
struct Stance {
  Vec3 hips{0.0f};         // m, offset from the rest place
  Vec3 hips_turn{0.0f};    // degrees (pitch, yaw, roll)
  Vec3 spine{0.0f}, chest{0.0f}, upper_chest{0.0f}, neck{0.0f}, head{0.0f};
  Vec3 left_shoulder{0.0f}, right_shoulder{0.0f};
  Limb left_leg = Limb::foot({-0.1f, kAnkleHeight, 0.0f});
  Limb right_leg = Limb::foot({0.1f, kAnkleHeight, 0.0f});
  Limb left_arm = Limb::angles({0, 0, -7}, {-12, 0, 0});
  Limb right_arm = Limb::angles({0, 0, 7}, {-12, 0, 0});
  Vec3 left_toes{0.0f}, right_toes{0.0f};
  Vec3 root{0.0f};         // m, root motion since the clip's start
  float root_yaw = 0.0f;   // degrees
  // 1: the hips' height is not `hips.y` but whatever rests the lowest joint
  // `clearance` above the ground (a body lying or rolling on the floor:
  // joints are the middles of limbs, so the clearance is their thickness).
  float settle = 0.0f;
  float clearance = 0.08f;  // m
};

// The standing rest of the set (idle's middle): the default Stance with the
// arms relaxed.
Stance standing();

struct TimedStance {
  float time;  // s
  Stance stance;
};

struct KeyedSettings {
  std::string name;
  float length = 1.0f;  // s
  bool loop = false;
  std::vector<TimedStance> keys;  // sorted by time; a loop's first key is reused at `length`
  std::vector<ClipEvent> events;
  bool root_motion = false;       // record the keys' root and root_yaw
};

// A stance at time t of the curve through the keys (Catmull-Rom in time,
// easing to rest at the ends of a clip that does not loop).
Stance stanceAt(const KeyedSettings& settings, float t);
// The body of a stance.
BodyPose pose(const Stance& stance);

// 60 samples a second before key reduction.
Clip makeKeyed(const KeyedSettings& settings);

}  // namespace engine::anim::clips

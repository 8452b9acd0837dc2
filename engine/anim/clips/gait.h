#pragma once
// A gait generator: a walk, run or strafe cycle from its speed and a few
// body settings. The feet are planted on the ground: a stance foot is fixed
// in the world while the root moves at the clip's speed (and turns at its
// turn rate), and the legs reach it by IK, so the feet cannot slide at the
// speed the clip was made for. Each foot's stance lasts `duty` of the cycle;
// the left foot lands at the start of the cycle, the right one half a cycle
// later, in every gait, so blends between gaits keep the feet in step.
#include <functional>
#include <string>

#include "engine/anim/clip.h"
#include "engine/anim/clips/body_pose.h"

namespace engine::anim::clips {

struct GaitSettings {
  std::string name;
  Vec3 velocity{0, 0, 1.5f};  // m/s in the root's frame (x right, z forward); y ignored
  float turn_rate = 0.0f;     // degrees per second about +y (+ turns right: +z towards +x)
  float cycle = 1.0f;         // s, two steps
  float duty = 0.6f;          // stance share of the cycle per foot (> 0.5 walks, < 0.5 runs)
  float foot_lift = 0.1f;     // m, sole height at mid-swing
  float step_width = 0.1f;    // m, each foot's distance from the middle line
  float stance_shift = 0.0f;  // m, the stance centred this far behind the hips (runs land nearer)
  float toe_out = 6.0f;       // degrees each foot turns outwards
  float hips_drop = 0.03f;    // m, the hips below standing height on average
  float bob = 0.02f;          // m, half the hips' rise and fall
  bool bob_low_in_stance = false;  // runs sink at mid-stance, walks rise
  float sway = 0.025f;        // m, hips over the stance foot
  float pelvis_twist = 5.0f;  // degrees, the hips turning with the swinging leg
  float pelvis_list = 3.0f;   // degrees, the swing side dropping
  float lean = 3.0f;          // degrees, the trunk pitched forward
  float bank = 0.0f;          // degrees, the trunk leaning into a turn (+ leans left)
  float heel_strike = 12.0f;  // degrees the toes point up as the heel lands (the foot rolls flat about the heel)
  float heel_lift = 25.0f;    // degrees the heel rises about the ball at the end of stance
  float arm_swing = 18.0f;    // degrees, the upper arms' swing each way
  float arm_out = 7.0f;       // degrees, upper arms away from the body
  float elbow = 15.0f;        // degrees, elbow bend at the middle of the swing
  float elbow_swing = 10.0f;  // degrees more bend with the arm forward
  float cross_clearance = 0.0f;  // m, the swing foot passes this far in front when legs cross (strafes)
  float hips_yaw = 0.0f;         // degrees the hips and feet face off the chest's heading (+ right; strafes)
  float swing_spread = 0.03f;    // m, the swing foot's arc out to its own side (clears the stance leg)
  // Optional: replaces the arms and head for a gait that carries something
  // or flails (panic); called after the legs and trunk are placed, with the
  // cycle phase 0..1.
  std::function<void(BodyPose&, float phase)> upper_body;
};

// How far a gait's feet got from their targets: the largest distance (m) an
// IK target lay out of reach in any sampled frame, after the hips were
// lowered for the legs to reach.
struct GaitReport {
  float worst_reach_miss = 0.0f;
  float hips_drop = 0.0f;  // m, what the hips were lowered to so the legs reach
};

Clip makeGait(const GaitSettings& settings, GaitReport* report = nullptr);

// Speed of a gait in m/s (the length of its velocity).
float gaitSpeed(const GaitSettings& settings);

}  // namespace engine::anim::clips

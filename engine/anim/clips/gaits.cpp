// The gaits of the clip set. Speeds are those the characters move at:
// the on-foot character walks at 1.5 m/s (speed factor 0.5 of its 3 m/s),
// runs at 4.5 m/s unarmed (1.5) and 3 m/s armed (1.0), and its armed blend
// axes are those speeds split into forward and sideways parts.
#include "engine/anim/clips/clip_set.h"

#include <cmath>

namespace engine::anim::clips {
namespace {

GaitSettings walk(std::string name, Vec3 velocity) {
  GaitSettings g;
  g.name = std::move(name);
  g.velocity = velocity;
  g.cycle = 0.92f;
  g.duty = 0.6f;
  g.foot_lift = 0.09f;
  g.hips_drop = 0.05f;
  g.bob = 0.012f;
  g.sway = 0.02f;
  g.pelvis_twist = 5.0f;
  g.pelvis_list = 3.0f;
  g.lean = 3.0f;
  g.heel_strike = 14.0f;
  g.heel_lift = 30.0f;
  g.arm_swing = 18.0f;
  g.elbow = 14.0f;
  g.elbow_swing = 12.0f;
  return g;
}

GaitSettings run(std::string name, Vec3 velocity, float cycle, float duty) {
  GaitSettings g;
  g.name = std::move(name);
  g.velocity = velocity;
  g.cycle = cycle;
  g.duty = duty;
  g.foot_lift = 0.2f;
  g.step_width = 0.08f;
  g.hips_drop = 0.06f;
  g.stance_shift = 0.06f;
  g.bob = 0.03f;
  g.bob_low_in_stance = true;
  g.sway = 0.012f;
  g.pelvis_twist = 8.0f;
  g.pelvis_list = 2.0f;
  g.lean = 9.0f;
  g.heel_strike = 6.0f;
  g.heel_lift = 35.0f;
  g.arm_swing = 32.0f;
  g.arm_out = 10.0f;
  g.elbow = 70.0f;
  g.elbow_swing = 20.0f;
  return g;
}

// Side steps at speed: the hips turn towards the way of travel (the chest
// keeps facing ahead) and the swing foot passes in front of the stance one.
GaitSettings strafe(GaitSettings g) {
  g.hips_yaw = g.velocity.x < 0.0f ? -50.0f : 50.0f;
  g.cross_clearance = 0.25f;
  g.step_width = 0.13f;
  g.pelvis_twist = 2.0f;
  g.arm_swing *= 0.4f;
  return g;
}

}  // namespace

std::vector<GaitSettings> gaitSettings() {
  std::vector<GaitSettings> out;
  // Unarmed locomotion, blended by the speed factor "velocity".
  out.push_back(walk(clip::kWalk, {0, 0, 1.5f}));
  out.push_back(run(clip::kRun, {0, 0, 4.5f}, 0.64f, 0.27f));
  {
    GaitSettings g = run(clip::kSprint, {0, 0, 6.0f}, 0.52f, 0.2f);
    g.stance_shift = 0.08f;
    g.lean = 14.0f;
    g.arm_swing = 40.0f;
    out.push_back(g);
  }
  {
    GaitSettings g = walk(clip::kCrouchWalk, {0, 0, 1.5f});
    g.cycle = 0.9f;
    g.duty = 0.64f;
    g.hips_drop = 0.34f;
    g.bob = 0.01f;
    g.lean = 28.0f;
    g.step_width = 0.13f;
    g.foot_lift = 0.08f;
    g.arm_swing = 10.0f;
    g.arm_out = 12.0f;
    g.elbow = 35.0f;
    out.push_back(g);
  }
  // Leaning into a turn at walking speed, an eighth of a turn a second.
  for (const bool left : {true, false}) {
    GaitSettings g = walk(left ? clip::kTurnLeft : clip::kTurnRight, {0, 0, 1.5f});
    g.turn_rate = left ? -45.0f : 45.0f;
    g.bank = left ? 6.0f : -6.0f;
    out.push_back(g);
  }
  // Panic: a run with the arms up and flailing.
  {
    GaitSettings g = run(clip::kPanicRun, {0, 0, 4.0f}, 0.62f, 0.3f);
    g.lean = 4.0f;
    g.upper_body = [](BodyPose& p, float phase) {
      const float w = std::sin(2.0f * 3.14159265f * phase);
      p.turn(HumanBone::LeftUpperArm, {-70.0f + 25.0f * w, 0.0f, -35.0f});
      p.turn(HumanBone::RightUpperArm, {-70.0f - 25.0f * w, 0.0f, 35.0f});
      p.turn(HumanBone::LeftLowerArm, {-95.0f, 0.0f, 0.0f});
      p.turn(HumanBone::RightLowerArm, {-95.0f, 0.0f, 0.0f});
      p.turn(HumanBone::Head, {-8.0f, 12.0f * w, 0.0f});
    };
    out.push_back(g);
  }
  // Armed, blended by "horizontal" and "vertical" (m/s at speed 3): walk
  // (1.5) and run (3) forwards, backwards and to either side.
  const struct {
    const char* name;
    Vec3 dir;
  } dirs[] = {{"forward", {0, 0, 1}}, {"back", {0, 0, -1}}, {"left", {-1, 0, 0}}, {"right", {1, 0, 0}}};
  for (const auto& d : dirs) {
    GaitSettings g = walk(std::string(clip::kArmedWalkPrefix) + d.name, d.dir * 1.5f);
    g.arm_swing = 6.0f;
    if (d.dir.x != 0.0f) {
      g = strafe(g);
      g.cycle = 0.8f;
    }
    out.push_back(g);
  }
  for (const auto& d : dirs) {
    // Backwards the heel cannot roll the foot over: shorter stances.
    GaitSettings g = run(std::string(clip::kArmedRunPrefix) + d.name, d.dir * 3.0f, 0.7f, d.dir.z < 0.0f ? 0.3f : 0.36f);
    g.lean = d.dir.z < 0.0f ? -2.0f : 6.0f;
    g.arm_swing = 10.0f;
    if (d.dir.x != 0.0f) {
      g = strafe(g);
    }
    out.push_back(g);
  }
  return out;
}

}  // namespace engine::anim::clips

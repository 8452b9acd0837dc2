#include "engine/anim/clips/gait.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/clips/recorder.h"

namespace engine::anim::clips {
namespace {

constexpr float kPi = 3.14159265358979f;
// Keys a second before reduction: enough that the straight interpolation
// between keys keeps a planted foot within a fraction of a millimetre.
float samplesPerSecond(const GaitSettings& s) { return gaitSpeed(s) > 2.5f ? 120.0f : 60.0f; }

float minimumJerk(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * u * (10.0f + u * (-15.0f + 6.0f * u));
}

float smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

// The root's place and heading at time t of a motion at constant velocity
// (in the root's own frame) and turn rate: a straight line or a circle arc.
struct RootPath {
  Vec3 velocity;
  float omega;  // rad/s

  float yaw(float t) const { return omega * t; }
  Vec3 position(float t) const {
    const float vx = velocity.x, vz = velocity.z;
    if (std::abs(omega) < 1e-5f) return {vx * t, 0.0f, vz * t};
    const float s = std::sin(omega * t) / omega;
    const float c = (1.0f - std::cos(omega * t)) / omega;
    // Rotation about +y by a: x' = x cos a + z sin a, z' = -x sin a + z cos a.
    return {vx * s + vz * c, 0.0f, -vx * c + vz * s};
  }
  // A world point in the root's frame at time t.
  Vec3 toRoot(float t, const Vec3& world) const {
    return glm::angleAxis(-yaw(t), kUp) * (world - position(t));
  }
  Vec3 toWorld(float t, const Vec3& local) const { return position(t) + glm::angleAxis(yaw(t), kUp) * local; }
};

struct FootState {
  Vec3 ankle;      // root space
  float yaw;       // rad, relative to the root
  float pitch;     // degrees, heel lift (+ raises the heel about the ball)
};

class GaitBuilder {
 public:
  explicit GaitBuilder(const GaitSettings& s)
      : s_(s), path_{Vec3(s.velocity.x, 0.0f, s.velocity.z), glm::radians(s.turn_rate)} {}

  BodyPose pose(float t, float& reach_miss) const {
    BodyPose p;
    const float phase = t / s_.cycle;
    const float tau = 2.0f * kPi;
    const float mid_stance = s_.duty * 0.5f;

    // Hips: rise and fall twice a cycle, sway over the stance foot, twist
    // with the swinging leg, list to the swing side, bank into a turn.
    const float bob_wave = std::cos(2.0f * tau * (phase - mid_stance));
    const float bob = (s_.bob_low_in_stance ? -1.0f : 1.0f) * s_.bob * bob_wave;
    const float sway = -s_.sway * std::cos(tau * (phase - mid_stance));
    const float twist = s_.pelvis_twist * std::cos(tau * phase);
    const float list = s_.pelvis_list * std::cos(tau * (phase - (s_.duty + 1.0f) * 0.5f));
    p.moveHips({sway, -s_.hips_drop + bob, 0.0f});
    p.rotate(HumanBone::Hips, yawPitchRoll(s_.hips_yaw + twist, s_.lean * 0.3f, s_.bank + list));
    p.turn(HumanBone::Spine, {s_.lean * 0.3f, -twist * 0.5f - s_.hips_yaw * 0.4f, -list * 0.6f});
    p.turn(HumanBone::Chest, {s_.lean * 0.2f, -twist * 0.4f - s_.hips_yaw * 0.35f, -list * 0.4f});
    p.turn(HumanBone::UpperChest, {s_.lean * 0.2f, -twist * 0.3f - s_.hips_yaw * 0.25f, -s_.bank * 0.3f});
    p.turn(HumanBone::Neck, {-s_.lean * 0.4f, 0.0f, -s_.bank * 0.3f});
    p.turn(HumanBone::Head, {-s_.lean * 0.4f, 0.0f, -s_.bank * 0.3f});

    reach_miss = 0.0f;
    for (Side side : {Side::Left, Side::Right}) {
      const FootState f = foot(side, t);
      const Quat yaw = glm::angleAxis(f.yaw, kUp);
      const Quat foot_rotation = yaw * axisAngle(kRight, f.pitch);
      const Vec3 knee = yaw * kForward;
      reach_miss = std::max(reach_miss, p.placeFoot(side, f.ankle, foot_rotation, knee));
      // The toes stay flat on the ground while the heel lifts.
      p.turn(side == Side::Left ? HumanBone::LeftToes : HumanBone::RightToes, {-std::max(0.0f, f.pitch), 0, 0});
    }

    // Arms swing against the legs: the right arm is forward when the left
    // foot lands.
    const float lean_total = s_.lean * 0.7f;
    for (Side side : {Side::Left, Side::Right}) {
      const float sign = side == Side::Left ? 1.0f : -1.0f;
      const float swing = sign * s_.arm_swing * std::cos(tau * phase);  // - = forward
      const float forward = s_.arm_swing > 0.0f ? std::max(0.0f, -swing / s_.arm_swing) : 0.0f;
      const bool left = side == Side::Left;
      p.turn(left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm,
             {swing + lean_total * 0.5f, 0.0f, sideSign(side) * s_.arm_out});
      p.turn(left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm,
             {-(s_.elbow + s_.elbow_swing * forward), 0.0f, 0.0f});
      p.turn(left ? HumanBone::LeftHand : HumanBone::RightHand, {-5.0f, 0.0f, 0.0f});
    }
    if (s_.upper_body) s_.upper_body(p, phase - std::floor(phase));
    return p;
  }

  RootPath path() const { return path_; }

 private:
  // The flat footprint of the step whose stance starts at t_land: where the
  // foot stands (root space at mid-stance plus the side offset), in the world.
  struct Footprint {
    Vec3 ankle;  // world, ankle of the flat foot
    float yaw;   // rad, world
  };
  Footprint footprint(Side side, float t_land) const {
    const float t_mid = t_land + s_.duty * s_.cycle * 0.5f;
    const Vec3 dir = gaitSpeed(s_) > 1e-4f ? glm::normalize(Vec3(s_.velocity.x, 0.0f, s_.velocity.z)) : kForward;
    const Quat hips = axisAngle(kUp, s_.hips_yaw);
    const Vec3 base = hips * Vec3(sideSign(side) * s_.step_width, kAnkleHeight, 0.0f) - dir * s_.stance_shift;
    return {path_.toWorld(t_mid, base),
            path_.yaw(t_mid) + glm::radians(s_.hips_yaw + sideSign(side) * s_.toe_out)};
  }

  // The foot's pitch over the stance (0..1): it lands heel first with the
  // toes up, rolls flat about the heel, stands flat, and lifts the heel
  // about the ball before it leaves. + lifts the heel, - the toes.
  float stancePitch(float s) const {
    if (s < kStrikeEnd) return -s_.heel_strike * (1.0f - smooth(s / kStrikeEnd));
    return s_.heel_lift * smooth((s - kLiftStart) / (1.0f - kLiftStart));
  }

  // The ankle of a foot whose flat place is `flat_ankle`, turned by `pitch`
  // about the sole point that stays on the ground: the ball when the heel
  // lifts, the heel when the toes do.
  static Vec3 rolledAnkle(const Vec3& flat_ankle, float yaw, float pitch) {
    const Quat flat = glm::angleAxis(yaw, kUp);
    const Vec3 pivot = pitch >= 0.0f ? kBallPoint : kHeelPoint;
    return flat_ankle + flat * pivot - flat * axisAngle(kRight, pitch) * pivot;
  }

  static constexpr float kStrikeEnd = 0.15f;
  static constexpr float kLiftStart = 0.55f;

  FootState foot(Side side, float t) const {
    const float offset = side == Side::Left ? 0.0f : 0.5f;
    const float total = t / s_.cycle - offset;
    const float k = std::floor(total);
    const float phase = total - k;
    const float t_land = (k + offset) * s_.cycle;
    const float root_yaw = path_.yaw(t);
    const Footprint now = footprint(side, t_land);
    if (phase < s_.duty) {
      const float pitch = stancePitch(phase / s_.duty);
      const Vec3 ankle = rolledAnkle(now.ankle, now.yaw, pitch);
      return {path_.toRoot(t, ankle), now.yaw - root_yaw, pitch};
    }
    // Swing from this step's lift-off to the next step's landing, eased in
    // the world so the foot leaves and lands at rest on the ground (eased in
    // the root's frame it would land moving at the root's speed).
    const Footprint next = footprint(side, t_land + s_.cycle);
    const float u = (phase - s_.duty) / (1.0f - s_.duty);
    const float m = minimumJerk(u);
    const float start_pitch = stancePitch(1.0f);
    const float end_pitch = stancePitch(0.0f);
    const Vec3 from = rolledAnkle(now.ankle, now.yaw, start_pitch);
    const Vec3 to = rolledAnkle(next.ankle, next.yaw, end_pitch);
    const float arc = std::sin(kPi * u);
    Vec3 ankle = path_.toRoot(t, glm::mix(from, to, m));
    ankle.y += s_.foot_lift * arc;
    // Squared bumps: no kick along the ground as the foot leaves or lands.
    const Quat hips = axisAngle(kUp, s_.hips_yaw);
    ankle += hips * Vec3(sideSign(side) * s_.swing_spread, 0.0f, s_.cross_clearance) * (arc * arc);
    const float yaw = glm::mix(now.yaw, next.yaw, m) - root_yaw;
    // Toes up through the swing for clearance; squared so the foot meets
    // the ground without turning.
    const float pitch = glm::mix(start_pitch, end_pitch, m) - 8.0f * arc * arc;
    return {ankle, yaw, pitch};
  }

  const GaitSettings& s_;
  RootPath path_;
};

}  // namespace

float gaitSpeed(const GaitSettings& s) { return std::hypot(s.velocity.x, s.velocity.z); }

// The legs must reach every foot target, or a planted foot would hang above
// the ground and drift: the hips are lowered in 5 mm steps (at most 15 cm
// below the settings) until every sampled target is within 1 mm of reach.
Clip makeGait(const GaitSettings& settings, GaitReport* report) {
  GaitSettings s = settings;
  const int samples = std::max(8, static_cast<int>(std::lround(s.cycle * samplesPerSecond(s))));
  auto worstMiss = [&](const GaitSettings& g) {
    const GaitBuilder builder(g);
    float worst = 0.0f;
    for (int i = 0; i < samples; ++i) {
      float miss = 0.0f;
      builder.pose(g.cycle * static_cast<float>(i) / static_cast<float>(samples), miss);
      worst = std::max(worst, miss);
    }
    return worst;
  };
  float worst = worstMiss(s);
  for (int i = 0; i < 30 && worst > 0.001f; ++i) {
    s.hips_drop += 0.005f;
    worst = worstMiss(s);
  }
  const GaitBuilder builder(s);
  ClipRecorder rec(s.name, s.cycle, true);
  const RootPath path = builder.path();
  for (int i = 0; i <= samples; ++i) {
    const float t = s.cycle * static_cast<float>(i) / static_cast<float>(samples);
    if (i < samples) {
      float miss = 0.0f;
      rec.addPose(t, builder.pose(t, miss));
    }
    rec.addRoot(t, path.position(t), glm::angleAxis(path.yaw(t), kUp));
  }
  if (report) {
    report->worst_reach_miss = worst;
    report->hips_drop = s.hips_drop;
  }
  return rec.finish();
}

}  // namespace engine::anim::clips

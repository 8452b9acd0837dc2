#include "engine/anim/clips/keyed.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/clips/recorder.h"

namespace engine::anim::clips {
namespace {

constexpr float kSamplesPerSecond = 60.0f;

// Every number of a stance, in one order, for the curve.
template <class S, class F>
void visit(S& s, F&& f) {
  auto v3 = [&](auto& v) {
    f(v.x);
    f(v.y);
    f(v.z);
  };
  auto limb = [&](auto& l) {
    f(l.ik);
    f(l.world);
    v3(l.target);
    v3(l.turn);
    v3(l.pole);
    v3(l.upper);
    v3(l.lower);
    v3(l.end);
  };
  v3(s.hips);
  v3(s.hips_turn);
  v3(s.spine);
  v3(s.chest);
  v3(s.upper_chest);
  v3(s.neck);
  v3(s.head);
  v3(s.left_shoulder);
  v3(s.right_shoulder);
  limb(s.left_leg);
  limb(s.right_leg);
  limb(s.left_arm);
  limb(s.right_arm);
  v3(s.left_toes);
  v3(s.right_toes);
  v3(s.root);
  f(s.root_yaw);
  f(s.settle);
  f(s.clearance);
}

std::vector<float> flatten(const Stance& s) {
  std::vector<float> out;
  visit(s, [&](const float& v) { out.push_back(v); });
  return out;
}

Stance unflatten(const std::vector<float>& values) {
  Stance s;
  size_t i = 0;
  visit(s, [&](float& v) { v = values[i++]; });
  return s;
}

// A monotone cubic (Fritsch-Carlson slopes): it never overshoots its keys,
// so a value held over two keys stays put between them and a foot set down
// twice on one spot does not drift.
float slope(float d_prev, float d_next) {
  if (d_prev * d_next <= 0.0f) return 0.0f;
  return 2.0f / (1.0f / d_prev + 1.0f / d_next);
}

float hermite(float p0, float p1, float m0, float m1, float dt, float u) {
  const float u2 = u * u, u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * dt * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * dt * m1;
}

Quat limbRotation(const Vec3& degrees) { return eulerDegrees(degrees); }

void applyLimb(BodyPose& p, const Stance& s, const Limb& limb, HumanBone upper, HumanBone lower, HumanBone end,
               bool leg, Side side) {
  auto byAngles = [&](BodyPose& q) {
    q.turn(upper, limb.upper).turn(lower, limb.lower).turn(end, limb.end);
  };
  auto byIk = [&](BodyPose& q) {
    // A target in the clip's starting space, seen from where the root is now.
    const Quat root_inv = glm::inverse(axisAngle(kUp, s.root_yaw));
    const Vec3 from_root = root_inv * (limb.target - s.root);
    const Vec3 target = glm::mix(limb.target, from_root, std::clamp(limb.world, 0.0f, 1.0f));
    const Quat turn = limb.world > 0.5f ? root_inv * limbRotation(limb.turn) : limbRotation(limb.turn);
    if (leg)
      q.placeFoot(side, target, turn, limb.pole);
    else
      q.placeHand(side, target, turn, limb.pole);
  };
  const float w = std::clamp(limb.ik, 0.0f, 1.0f);
  if (w >= 0.999f) return byIk(p);
  if (w <= 0.001f) return byAngles(p);
  // Between a key by angles and one by IK: both, blended bone by bone.
  BodyPose a = p, b = p;
  byAngles(a);
  byIk(b);
  for (HumanBone bone : {upper, lower, end}) {
    const int i = p.index(bone);
    if (i == kNoBone) continue;
    const Quat rest_inv = glm::inverse(p.skeleton().bone(i).rest_rotation);
    const Quat qa = rest_inv * a.local()[static_cast<size_t>(i)].rotation;
    const Quat qb = rest_inv * b.local()[static_cast<size_t>(i)].rotation;
    p.rotate(bone, nlerp(qa, qb, w));
  }
}

}  // namespace

Limb Limb::foot(Vec3 ankle, Vec3 turn, Vec3 knee) {
  Limb l;
  l.target = ankle;
  l.turn = turn;
  l.pole = knee;
  return l;
}

Limb Limb::hand(Vec3 wrist, Vec3 turn, Vec3 elbow) {
  Limb l;
  l.target = wrist;
  l.turn = turn;
  l.pole = elbow;
  return l;
}

Limb Limb::angles(Vec3 upper, Vec3 lower, Vec3 end) {
  Limb l;
  l.ik = 0.0f;
  l.upper = upper;
  l.lower = lower;
  l.end = end;
  return l;
}

Limb Limb::planted(Vec3 ankle, Vec3 turn, Vec3 knee) {
  Limb l = foot(ankle, turn, knee);
  l.world = 1.0f;
  return l;
}

Stance standing() { return Stance{}; }

Stance stanceAt(const KeyedSettings& s, float t) {
  const auto& keys = s.keys;
  if (keys.empty()) return Stance{};
  if (keys.size() == 1) return keys.front().stance;
  // Key i at time time(i); a loop repeats its keys a length later and earlier.
  const int n = static_cast<int>(keys.size());
  auto at = [&](int i) -> std::pair<float, std::vector<float>> {
    if (!s.loop) {
      const int c = std::clamp(i, 0, n - 1);
      return {keys[static_cast<size_t>(c)].time + static_cast<float>(i - c), flatten(keys[static_cast<size_t>(c)].stance)};
    }
    const int cycle = static_cast<int>(std::floor(static_cast<float>(i) / static_cast<float>(n)));
    const int k = i - cycle * n;
    return {keys[static_cast<size_t>(k)].time + static_cast<float>(cycle) * s.length,
            flatten(keys[static_cast<size_t>(k)].stance)};
  };
  if (s.loop) {
    t = std::fmod(t, s.length);
    if (t < 0.0f) t += s.length;
  } else {
    t = std::clamp(t, keys.front().time, keys.back().time);
  }
  // The segment [i, i+1] that holds t.
  int i = 0;
  if (s.loop && t < keys.front().time) {
    i = -1;
  } else {
    while (i + 1 < n && keys[static_cast<size_t>(i + 1)].time <= t) ++i;
    if (!s.loop && i == n - 1) return keys.back().stance;
  }
  const auto [t0, p0] = at(i);
  const auto [t1, p1] = at(i + 1);
  const auto [tp, pp] = at(i - 1);
  const auto [tn, pn] = at(i + 2);
  const float dt = std::max(1e-4f, t1 - t0);
  const float u = std::clamp((t - t0) / dt, 0.0f, 1.0f);
  std::vector<float> out(p0.size());
  const bool first = !s.loop && i == 0;
  const bool last = !s.loop && i + 1 == n - 1;
  for (size_t k = 0; k < out.size(); ++k) {
    const float d = (p1[k] - p0[k]) / dt;
    const float d_prev = first ? 0.0f : (p0[k] - pp[k]) / std::max(1e-4f, t0 - tp);
    const float d_next = last ? 0.0f : (pn[k] - p1[k]) / std::max(1e-4f, tn - t1);
    out[k] = hermite(p0[k], p1[k], slope(d_prev, d), slope(d, d_next), dt, u);
  }
  return unflatten(out);
}

namespace {

BodyPose build(const Stance& s) {
  BodyPose p;
  p.moveHips(s.hips);
  p.turn(HumanBone::Hips, s.hips_turn);
  p.turn(HumanBone::Spine, s.spine);
  p.turn(HumanBone::Chest, s.chest);
  p.turn(HumanBone::UpperChest, s.upper_chest);
  p.turn(HumanBone::Neck, s.neck);
  p.turn(HumanBone::Head, s.head);
  p.turn(HumanBone::LeftShoulder, s.left_shoulder);
  p.turn(HumanBone::RightShoulder, s.right_shoulder);
  applyLimb(p, s, s.left_leg, HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot, true, Side::Left);
  applyLimb(p, s, s.right_leg, HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot, true,
            Side::Right);
  applyLimb(p, s, s.left_arm, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand, false, Side::Left);
  applyLimb(p, s, s.right_arm, HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand, false,
            Side::Right);
  p.turn(HumanBone::LeftToes, s.left_toes);
  p.turn(HumanBone::RightToes, s.right_toes);
  return p;
}

// The lowest joint of a pose (m above the root), and with `soles` the lowest
// sole point too.
float lowest(const BodyPose& p, bool soles) {
  float low = 1e9f;
  for (int i = 0; i < p.skeleton().boneCount(); ++i) {
    const auto role = p.skeleton().roleOf(i);
    if (!role) continue;
    const Mat4 m = p.model(*role);
    low = std::min(low, m[3].y);
    if (soles && (*role == HumanBone::LeftFoot || *role == HumanBone::RightFoot))
      for (const Vec3& sole : {kHeelPoint, kBallPoint}) low = std::min(low, (m * Vec4(sole, 1.0f)).y);
  }
  return low;
}

// No joint goes below this (m): the toes joint of a foot flat on the ground
// is 1 cm up, so a standing pose never needs lifting.
constexpr float kFloorGuard = 0.008f;

}  // namespace

BodyPose pose(const Stance& stance) {
  BodyPose p = build(stance);
  // Settling: limbs by IK reach for their targets, so the lift is measured
  // on the pose and the pose built again at the settled height. Between keys
  // that settle and keys that stand, and in any pose the keys' curve dips
  // too low, the floor guard lifts the hips until no joint is under the floor.
  const float w = std::clamp(stance.settle, 0.0f, 1.0f);
  float lift = w > 0.0f ? w * (stance.clearance - lowest(p, true)) : 0.0f;
  Stance s = stance;
  s.hips.y += lift;
  if (lift != 0.0f) p = build(s);
  const float low = lowest(p, false);
  if (low < kFloorGuard) {
    // The whole body up: the hips and every IK target with them.
    const float up = kFloorGuard - low;
    s.hips.y += up;
    for (Limb* limb : {&s.left_leg, &s.right_leg, &s.left_arm, &s.right_arm}) limb->target.y += up;
    p = build(s);
  }
  return p;
}

Clip makeKeyed(const KeyedSettings& s) {
  ClipRecorder rec(s.name, s.length, s.loop);
  const int samples = std::max(2, static_cast<int>(std::lround(s.length * kSamplesPerSecond)));
  for (int i = 0; i <= samples; ++i) {
    const float t = s.length * static_cast<float>(i) / static_cast<float>(samples);
    const Stance st = stanceAt(s, t);
    if (i < samples || !s.loop) rec.addPose(t, pose(st));
    if (s.root_motion) rec.addRoot(t, st.root, axisAngle(kUp, st.root_yaw));
  }
  for (const ClipEvent& e : s.events) rec.addEvent(e.time, e.method);
  return rec.finish();
}

}  // namespace engine::anim::clips

#include "engine/anim/ik.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finiteQuat(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

Quat rotationBetween(const Vec3& from, const Vec3& to) {
  const float c = glm::dot(from, to);
  if (c < -0.99999f) {
    Vec3 axis = glm::cross(kRight, from);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(kUp, from);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  // Half-way quaternion: (1 + c, from x to), normalised.
  const Vec3 axis = glm::cross(from, to);
  return glm::normalize(Quat(1.0f + c, axis.x, axis.y, axis.z));
}

namespace {

constexpr float kTiny = 1e-6f;

// `v` without its part along unit `axis`, normalised; `ok` false when
// nothing is left.
Vec3 across(const Vec3& v, const Vec3& axis, bool& ok) {
  const Vec3 p = v - axis * glm::dot(v, axis);
  const float len = glm::length(p);
  ok = len > 1e-5f;
  return ok ? p / len : Vec3(0.0f);
}

// Any unit vector across unit `axis`.
Vec3 anyAcross(const Vec3& axis) {
  bool ok = false;
  Vec3 p = across(kForward, axis, ok);
  if (!ok) p = across(kUp, axis, ok);
  return p;
}

// Rotation matrix of the orthonormal frame (u, n, u x n).
glm::mat3 frame(const Vec3& u, const Vec3& n) { return glm::mat3(u, n, glm::cross(u, n)); }

}  // namespace

TwoBoneResult solveTwoBone(TwoBoneChain& chain, const IKGoal& goal, const TwoBoneSettings& s) {
  TwoBoneResult result;
  const float pw = std::isfinite(goal.position_weight) ? std::clamp(goal.position_weight, 0.0f, 1.0f) : 0.0f;
  const float rw = std::isfinite(goal.rotation_weight) ? std::clamp(goal.rotation_weight, 0.0f, 1.0f) : 0.0f;
  if (pw <= 0.0f && rw <= 0.0f) return result;
  if (!finiteVec(chain.root.position) || !finiteVec(chain.mid.position) ||
      !finiteVec(chain.tip.position) || !finiteQuat(chain.root.rotation) ||
      !finiteQuat(chain.mid.rotation) || !finiteQuat(chain.tip.rotation))
    return result;
  if (pw > 0.0f && !finiteVec(goal.position)) return result;
  if (rw > 0.0f && !finiteQuat(goal.rotation)) return result;

  const Vec3 a = chain.root.position;
  const Vec3 b = chain.mid.position;
  const Vec3 c = chain.tip.position;
  const float lab = glm::length(b - a);
  const float lbc = glm::length(c - b);
  if (lab < kTiny || lbc < kTiny) return result;

  Quat r1(1, 0, 0, 0), r2(1, 0, 0, 0);
  if (pw > 0.0f) {
    const Vec3 target = glm::mix(c, goal.position, pw);
    const Vec3 ac = c - a;
    const float ac_len = glm::length(ac);
    const Vec3 old_dir = ac_len > kTiny ? ac / ac_len : (b - a) / lab;
    const Vec3 at = target - a;
    const float d = glm::length(at);
    const Vec3 dir = d > kTiny ? at / d : old_dir;

    // The old bend: where the mid joint sits off the root-tip line; for a
    // straight limb the hint.
    bool ok = false;
    Vec3 old_bend = across(b - a, old_dir, ok);
    if (!ok) old_bend = across(s.bend_hint, old_dir, ok);
    if (!ok) old_bend = anyAcross(old_dir);

    // The new bend: the pole, or the old bend, across the new direction.
    Vec3 bend_source = old_bend;
    if (s.use_pole && finiteVec(s.pole)) bend_source = s.pole - a;
    Vec3 bend = across(bend_source, dir, ok);
    if (!ok) bend = across(old_bend, dir, ok);
    if (!ok) bend = across(s.bend_hint, dir, ok);
    if (!ok) bend = anyAcross(dir);

    // Law of cosines in the bend plane.
    const float reach = (lab + lbc) * std::clamp(std::isfinite(s.max_reach) ? s.max_reach : 1.0f, 0.5f, 1.0f);
    const float fold = std::abs(lab - lbc) + 1e-4f * (lab + lbc);
    const float dc = std::clamp(d, std::min(fold, reach), reach);
    result.reached = d >= fold - 1e-4f && d <= reach + 1e-4f;
    const float x = (lab * lab - lbc * lbc + dc * dc) / (2.0f * dc);
    const float h = std::sqrt(std::max(0.0f, lab * lab - x * x));
    const Vec3 mid_new = a + dir * x + bend * h;
    const Vec3 tip_new = a + dir * dc;

    // Upper bone: take its direction and the bend plane's normal together,
    // so the bone turns without a twist of its own.
    const Vec3 u_old = (b - a) / lab;
    Vec3 n_old = glm::cross(old_dir, old_bend);
    n_old = across(n_old, u_old, ok);
    if (!ok) n_old = anyAcross(u_old);
    const Vec3 u_new = (mid_new - a) / lab;
    Vec3 n_new = across(glm::cross(dir, bend), u_new, ok);
    if (!ok) n_new = anyAcross(u_new);
    r1 = glm::normalize(glm::quat_cast(frame(u_new, n_new) * glm::transpose(frame(u_old, n_old))));

    // Lower bone: turn about the plane normal onto the new tip.
    const Vec3 v1 = glm::normalize(r1 * (c - b));
    const Vec3 v2 = (tip_new - mid_new) / lbc;
    const float angle = std::atan2(glm::dot(glm::cross(v1, v2), n_new), glm::dot(v1, v2));
    r2 = glm::angleAxis(angle, n_new);
    const Quat mid_delta = glm::normalize(r2 * r1);
    const Vec3 tip_pos = mid_new + mid_delta * (c - b);
    // Cannot fail with finite input; keeps the promise of no NaN anyway.
    if (!finiteVec(tip_pos) || !finiteQuat(r1) || !finiteQuat(mid_delta)) return TwoBoneResult{};

    chain.root.rotation = glm::normalize(r1 * chain.root.rotation);
    chain.mid.position = mid_new;
    chain.mid.rotation = glm::normalize(mid_delta * chain.mid.rotation);
    chain.tip.position = tip_pos;
    chain.tip.rotation = glm::normalize(mid_delta * chain.tip.rotation);
    result.root_delta = r1;
    result.mid_delta = mid_delta;
  } else {
    result.reached = true;
  }
  if (rw > 0.0f) chain.tip.rotation = glm::normalize(glm::slerp(chain.tip.rotation, glm::normalize(goal.rotation), rw));
  result.solved = true;
  return result;
}

}  // namespace engine::anim

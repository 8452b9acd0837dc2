/*
 * Turns a chain of world-space bones, lowest spine bone first, so that the last one, the head,
 * faces a target point. solveLookAt rejects unusable input and measures the starting angle, then
 * walks up the chain: a bone gets its fraction from perBone, turns itself and the bones above it
 * about its own joint, and the next bone works from that result. Bones and deltas are updated in
 * place, so the order of the chain matters.
 */
#include "engine/anim/look_at.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

namespace {

float weight01(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

float angleBetween(const Vec3& a, const Vec3& b) {
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)));
}

// Share of what is left that bone `k` of `count` turns, so that each turns
// the same angle and together they turn `total` of the angle they started
// from (the last of a full share turns all that is left, exactly).
float perBone(float total, int k, int count) {
  // Example: total 0.6 over 2 bones gives step 0.3. Bone 0 turns 0.3 of the angle, bone 1 turns
  // 0.3 / 0.7 = 0.43 of the remaining 0.7, which is 0.3 again, and 0.4 is left.
  if (count <= 0 || total <= 0.0f) return 0.0f;
  const float step = total / float(count);
  return std::min(1.0f, step / std::max(1e-6f, 1.0f - step * float(k)));
}

}  // namespace

LookAtResult solveLookAt(LookAtChain chain, const Vec3& target, const LookAtWeights& weights,
                         std::span<Quat> deltas) {
  LookAtResult result;
  const int n = int(chain.bones.size());
  // Reset before the early returns, so a caller can apply the deltas even when nothing was solved.
  for (Quat& d : deltas) d = Quat(1, 0, 0, 0);
  const float w = weight01(weights.weight);
  if (n == 0 || !finiteVec(target) || !finiteVec(chain.head_forward) ||
      glm::length(chain.head_forward) < 1e-6f)
    return result;
  for (const JointPose& b : chain.bones)
    if (!finiteVec(b.position) || !finiteQuat(b.rotation)) return result;

  // At most n - 1, so the head stays in the head group and that group's count is at least 1.
  const int body_count = std::clamp(chain.body_count, 0, n - 1);
  const float body_share = weight01(weights.body) * w;
  const float head_share = weight01(weights.head) * w;
  const float max_angle =
      std::isfinite(weights.max_angle) ? std::clamp(weights.max_angle, 0.0f, 180.0f) : 90.0f;
  const Vec3 local_forward = glm::normalize(chain.head_forward);
  JointPose& head = chain.bones[size_t(n - 1)];

  const Vec3 facing0 = glm::normalize(head.rotation * local_forward);
  const Vec3 to_target0 = target - head.position;
  if (glm::length(to_target0) < 1e-4f) return result;
  result.angle_before = angleBetween(facing0, glm::normalize(to_target0));
  result.angle_after = result.angle_before;
  if (w <= 0.0f) return result;

  // Where the head should face now: towards the point, but no further than
  // max_angle from the animated facing.
  auto goalDirection = [&]() {
    // Worked out anew for each turning bone, because the head moves as lower bones turn. facing0
    // stays the animated facing, so max_angle limits the whole turn: a target 120 degrees off with
    // a limit of 90 gives a direction 0.75 of the way.
    const Vec3 to = target - head.position;
    const float len = glm::length(to);
    if (len < 1e-4f) return facing0;
    const Vec3 dir = to / len;
    const float angle = angleBetween(facing0, dir);
    if (angle <= max_angle || angle < 1e-4f) return dir;
    return glm::normalize(glm::slerp(Quat(1, 0, 0, 0), rotationBetween(facing0, dir), max_angle / angle) *
                          facing0);
  };

  for (int i = 0; i < n; ++i) {
    const float f = i < body_count ? perBone(body_share, i, body_count)
                                   : perBone(head_share, i - body_count, n - body_count);
    if (f <= 0.0f) continue;
    const Vec3 facing = glm::normalize(head.rotation * local_forward);
    const Quat turn = glm::normalize(glm::slerp(Quat(1, 0, 0, 0), rotationBetween(facing, goalDirection()), f));
    const Vec3 pivot = chain.bones[size_t(i)].position;
    for (int j = i; j < n; ++j) {
      JointPose& b = chain.bones[size_t(j)];
      b.rotation = glm::normalize(turn * b.rotation);
      if (j > i) b.position = pivot + turn * (b.position - pivot);
      // The new turn goes on the left because it acts in world space, after the turns of the lower
      // bones.
      if (size_t(j) < deltas.size()) deltas[size_t(j)] = glm::normalize(turn * deltas[size_t(j)]);
    }
  }
  const Vec3 to_target = target - head.position;
  result.angle_after = glm::length(to_target) < 1e-4f
                           ? 0.0f
                           : angleBetween(glm::normalize(head.rotation * local_forward), glm::normalize(to_target));
  result.solved = true;
  return result;
}

}  // namespace engine::anim

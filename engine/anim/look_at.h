#pragma once
// Look-at: turns the upper body and the head of an animated character so the
// head faces a point, spread over the spine bones (the body share) and the
// neck and head (the head share), on world-space transforms after the pose.
//
// Weights, each 0..1:
//   weight  the whole effect (0: the animated pose, untouched)
//   body    how far the spine bones together turn the look towards the point
//   head    how far the neck and head then turn it the rest of the way
// With weight 1 and head 1 the head faces the point exactly (within
// max_angle); with head 0 only the body turns, by `body` of the angle. A body
// share is split evenly over the body bones, each turning its part of what
// is left, so spine and chest bend together rather than the chest alone.
//
// The head's facing is `head_forward` in the head bone's own axes (+Z, the
// character's forward in the bind pose of our rigs). A point at the head, or
// NaN anywhere, leaves the pose as it was.
#include <span>

#include "engine/anim/ik.h"
#include "engine/core/math.h"

namespace engine::anim {

struct LookAtWeights {
  float weight = 0.0f;
  float body = 0.0f;
  float head = 1.0f;
  float max_angle = 90.0f;  // degrees the look may turn away from the animated facing
};

struct LookAtChain {
  // Consecutive bones from the lowest spine bone up to the head, world
  // poses, each the parent of the next. The last one is the head; `body_count`
  // of them from the start form the body (spine, chest, upper chest), the
  // ones between the body and the head (the neck) share the head's part.
  std::span<JointPose> bones;
  int body_count = 2;
  Vec3 head_forward{0, 0, 1};
};

// What the solve did: each bone's world rotation change (new = delta * old),
// in the chain's order, for callers that work in local space.
struct LookAtResult {
  bool solved = false;
  float angle_before = 0.0f;  // degrees between the head's facing and the point
  float angle_after = 0.0f;
};

// Turns the chain's bones in place (positions of the bones above a turned
// bone follow it). `deltas`, when not empty, receives one rotation per bone.
LookAtResult solveLookAt(LookAtChain chain, const Vec3& target, const LookAtWeights& weights,
                         std::span<Quat> deltas = {});

}  // namespace engine::anim

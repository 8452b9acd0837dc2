#pragma once
// Two-bone inverse kinematics for arms and legs, on world-space transforms.
//
// A limb is three joints: root (shoulder, hip), mid (elbow, knee) and tip
// (hand, foot). The solver turns the root and the mid joint so the tip
// reaches the goal, keeping both bone lengths exactly, and keeps the limb
// bending the way it bent before (the knee stays in front, the elbow behind)
// unless a pole point says otherwise. A goal out of reach gives a straight
// limb pointing at it; a goal too close gives the most folded limb the
// lengths allow; no input (a NaN included) ever gives NaN out: a limb that
// cannot be solved is left as it was.
//
// Weights blend from the animated pose (0) to the full goal (1): the
// position weight moves the goal from the animated tip towards the target
// before solving, the rotation weight turns the tip from its animated world
// rotation towards the goal rotation.
//
// Cost: a handful of square roots and one acos; no allocation.
#include "engine/core/math.h"

namespace engine::anim {

// World-space pose of one joint.
struct JointPose {
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
};

struct TwoBoneChain {
  JointPose root;  // shoulder / hip
  JointPose mid;   // elbow / knee
  JointPose tip;   // hand / foot
};

struct IKGoal {
  Vec3 position{0.0f};        // world
  Quat rotation{1, 0, 0, 0};  // world rotation of the tip
  float position_weight = 0;  // 0..1
  float rotation_weight = 0;  // 0..1
};

struct TwoBoneSettings {
  // World point the mid joint bends towards (a knee's pole in front of the
  // knee). Without one the limb keeps the bend direction of its animated
  // pose, or `bend_hint` when that pose is straight.
  bool use_pole = false;
  Vec3 pole{0.0f};
  // World direction of the bend for a straight animated limb: forward for
  // knees, backwards for elbows. Must not be parallel to the limb.
  Vec3 bend_hint{0, 0, 1};
  // Share of the full length the limb may stretch to, < 1 keeps a knee from
  // locking straight (a locked knee snaps when the goal moves away).
  float max_reach = 0.9999f;
};

// What the solve did: the world rotation change of the root and of the mid
// joint (applied on the left: new = delta * old), for callers that work in
// local space.
struct TwoBoneResult {
  bool solved = false;    // false: the chain was left unchanged
  bool reached = false;   // the tip is at the (weighted) goal
  Quat root_delta{1, 0, 0, 0};
  Quat mid_delta{1, 0, 0, 0};
};

// Solves `chain` in place (positions and rotations of mid and tip follow the
// rotated bones).
TwoBoneResult solveTwoBone(TwoBoneChain& chain, const IKGoal& goal,
                           const TwoBoneSettings& settings = {});

// Whether every component is a finite number.
bool finiteVec(const Vec3& v);
bool finiteQuat(const Quat& q);

// Rotation taking unit vector `from` onto unit vector `to` by the shortest
// arc; for opposite vectors a half turn about an axis across `from`.
Quat rotationBetween(const Vec3& from, const Vec3& to);

}  // namespace engine::anim

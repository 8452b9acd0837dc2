/*
 * Corrects an animated pose so that hands and feet reach goals, the head looks at a target and the
 * hips shift. The setters only store requests; apply then rewrites the local pose in place, hips
 * first, then spine and head, then limbs, because each stage moves the joints the next one starts
 * from. Between stages world_ carries the joints' world poses, and each solved world rotation is
 * turned back into a local one by removing its parent's. Requests stay in force until they are
 * replaced or cleared.
 */
#include "engine/anim/humanoid_ik.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

namespace {

// Normalising at every joint keeps rounding errors from growing down a long chain of bones.
JointPose compose(const JointPose& a, const BoneTransform& b) {
  return {a.position + a.rotation * b.translation, glm::normalize(a.rotation * b.rotation)};
}

bool weighted(const IKGoal& g) { return g.position_weight > 0.0f || g.rotation_weight > 0.0f; }

}  // namespace

// Ordered from the body outwards; apply relies on this when it checks that each bone is the parent
// of the next.
std::array<HumanBone, 3> limbRoles(IKLimb limb) {
  switch (limb) {
    case IKLimb::LeftHand:
      return {HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand};
    case IKLimb::RightHand:
      return {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand};
    case IKLimb::LeftFoot:
      return {HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot};
    default:
      return {HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot};
  }
}

std::array<TwoBoneSettings, kIKLimbCount> HumanoidIK::defaultSettings() {
  std::array<TwoBoneSettings, kIKLimbCount> s{};
  // A straight animated limb bends like a person's: elbows back, knees forward.
  s[size_t(IKLimb::LeftHand)].bend_hint = s[size_t(IKLimb::RightHand)].bend_hint = -kForward;
  s[size_t(IKLimb::LeftFoot)].bend_hint = s[size_t(IKLimb::RightFoot)].bend_hint = kForward;
  return s;
}

void HumanoidIK::setGoal(IKLimb limb, const Vec3& position, const Quat& rotation, float position_weight,
                         float rotation_weight) {
  IKGoal& g = goalRef(limb);
  g.position = position;
  g.rotation = rotation;
  setGoalWeights(limb, position_weight, rotation_weight);
}

// A weight that is not finite becomes 0, which switches that part of the goal off; clamp alone
// would let a NaN through.
void HumanoidIK::setGoalWeights(IKLimb limb, float position_weight, float rotation_weight) {
  auto w = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  goalRef(limb).position_weight = w(position_weight);
  goalRef(limb).rotation_weight = w(rotation_weight);
}

// A pole that is not finite turns pole steering off for the limb instead of reaching the solver.
void HumanoidIK::setPole(IKLimb limb, const Vec3& pole) {
  settings_[size_t(limb)].use_pole = finiteVec(pole);
  settings_[size_t(limb)].pole = pole;
}

void HumanoidIK::setLookAt(const Vec3& target, const LookAtWeights& weights) {
  look_target_ = target;
  look_ = weights;
}

// Only the switches are reset. Old targets remain stored but have no effect at zero weight, and
// the bend hints are kept because they are defaults, not requests.
void HumanoidIK::clear() {
  for (IKGoal& g : goals_) g.position_weight = g.rotation_weight = 0.0f;
  for (TwoBoneSettings& s : settings_) s.use_pole = false;
  look_.weight = 0.0f;
  pelvis_offset_ = 0.0f;
}

bool HumanoidIK::active() const {
  if (look_.weight > 0.0f || (pelvis_offset_ != 0.0f && std::isfinite(pelvis_offset_))) return true;
  for (const IKGoal& g : goals_)
    if (weighted(g)) return true;
  return false;
}

// Needs parents stored before their children, since one forward walk reads world_[p] while filling
// it. A bone whose parent does not come earlier is attached to the root.
void HumanoidIK::computeWorld(const Skeleton& skeleton, const LocalPose& pose, const JointPose& root) {
  const size_t n = std::min(pose.size(), size_t(skeleton.boneCount()));
  world_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int p = skeleton.parent(int(i));
    world_[i] = compose(p >= 0 && size_t(p) < i ? world_[size_t(p)] : root, pose[i]);
  }
}

// False means the pose was left untouched. True means the pass ran, even if a solver declined or a
// limb was skipped.
bool HumanoidIK::apply(const Skeleton& skeleton, LocalPose& pose, const JointPose& root) {
  if (!active() || pose.size() < size_t(skeleton.boneCount()) || !finiteVec(root.position) ||
      !finiteQuat(root.rotation))
    return false;

  // 1. Pelvis: along the character's up, in the hips' parent space.
  const int hips = skeleton.find(HumanBone::Hips);
  if (hips >= 0 && pelvis_offset_ != 0.0f && std::isfinite(pelvis_offset_)) {
    const int parent = skeleton.parent(hips);
    Vec3 up = kUp;  // the root bone lives in the character's own space
    if (parent >= 0) {
      computeWorld(skeleton, pose, root);
      // A translation is stored in the parent's space, so the character's up is turned into it:
      // under a parent upside down relative to the character it becomes -kUp.
      up = glm::inverse(world_[size_t(parent)].rotation) * (root.rotation * kUp);
    }
    pose[size_t(hips)].translation += up * pelvis_offset_;
  }
  computeWorld(skeleton, pose, root);

  // 2. Look-at over the spine bones the rig has, then the neck and head.
  if (look_.weight > 0.0f && skeleton.find(HumanBone::Head) >= 0) {
    static constexpr HumanBone kChain[] = {HumanBone::Spine, HumanBone::Chest, HumanBone::UpperChest,
                                           HumanBone::Neck, HumanBone::Head};
    int bones[5];
    int count = 0, body = 0;
    for (HumanBone r : kChain) {
      const int b = skeleton.find(r);
      if (b < 0) continue;
      // Each must lie below the one before, or the turns would not carry.
      if (count > 0 && !skeleton.isInSubtree(b, bones[count - 1])) continue;
      bones[count++] = b;
      // Counts the trunk bones, which come first in the chain: a rig with Spine, Chest, Neck and
      // Head but no UpperChest gives count 4 and body 2.
      if (r == HumanBone::Spine || r == HumanBone::Chest || r == HumanBone::UpperChest) ++body;
    }
    // The solver works on a copy, so world_ still holds the poses from before the turn if it finds
    // no solution.
    chain_.resize(size_t(count));
    for (int k = 0; k < count; ++k) chain_[size_t(k)] = world_[size_t(bones[k])];
    LookAtChain lc{chain_, body};
    if (solveLookAt(lc, look_target_, look_).solved) {
      // Walk the bones in order: a chain bone takes its turned world
      // rotation, every other bone follows its parent.
      for (int k = 0; k < count; ++k) {
        const int b = bones[k];
        const int p = skeleton.parent(b);
        if (k > 0 && p != bones[k - 1]) {
          // A bone between two chain bones (a twist bone): bring the world
          // poses up to date through it (parents come first: one walk).
          for (int i = bones[k - 1] + 1; i <= p; ++i) {
            const int pi = skeleton.parent(i);
            world_[size_t(i)] = compose(pi >= 0 ? world_[size_t(pi)] : root, pose[size_t(i)]);
          }
        }
        // The parent's rotation must be the one after its own turn; using the old one would apply
        // the turn of the bones above twice.
        const Quat parent_rot = k > 0 && p == bones[k - 1] ? chain_[size_t(k - 1)].rotation
                                : p >= 0                   ? world_[size_t(p)].rotation
                                                           : root.rotation;
        pose[size_t(b)].rotation = glm::normalize(glm::inverse(parent_rot) * chain_[size_t(k)].rotation);
        world_[size_t(b)] = chain_[size_t(k)];
      }
      computeWorld(skeleton, pose, root);  // the arms hang from the turned chest
    }
  }

  // 3. Limbs.
  for (int l = 0; l < kIKLimbCount; ++l) {
    const IKGoal& g = goals_[size_t(l)];
    if (!weighted(g)) continue;
    const auto roles = limbRoles(IKLimb(l));
    const int upper = skeleton.find(roles[0]), lower = skeleton.find(roles[1]), end = skeleton.find(roles[2]);
    // The local rotations below are taken directly between these three bones, so a rig with an
    // extra bone inside the limb keeps its animated pose there.
    if (upper < 0 || lower < 0 || end < 0 || skeleton.parent(lower) != upper || skeleton.parent(end) != lower)
      continue;
    TwoBoneChain c{world_[size_t(upper)], world_[size_t(lower)], world_[size_t(end)]};
    // Bend hints are given in the character's space.
    TwoBoneSettings settings = settings_[size_t(l)];
    settings.bend_hint = root.rotation * settings.bend_hint;
    if (!solveTwoBone(c, g, settings).solved) continue;
    const int p = skeleton.parent(upper);
    const Quat parent_rot = p >= 0 ? world_[size_t(p)].rotation : root.rotation;
    // Each bone is made relative to its solved parent, not the animated one. Only rotations are
    // written, so the bone lengths stay as they were.
    pose[size_t(upper)].rotation = glm::normalize(glm::inverse(parent_rot) * c.root.rotation);
    pose[size_t(lower)].rotation = glm::normalize(glm::inverse(c.root.rotation) * c.mid.rotation);
    pose[size_t(end)].rotation = glm::normalize(glm::inverse(c.mid.rotation) * c.tip.rotation);
    world_[size_t(upper)] = c.root;
    world_[size_t(lower)] = c.mid;
    world_[size_t(end)] = c.tip;
  }
  return true;
}

}  // namespace engine::anim

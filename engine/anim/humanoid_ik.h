#pragma once
// IK goals of a humanoid and the pass that applies them to a sampled pose:
// the animation IK callback sets goals every frame (hands on the weapon,
// feet on the pegs, the head towards the aim), the animator's post-pose
// stage calls apply().
//
//   ik.setGoal(IKLimb::RightHand, hand.position(), hand.rotation(), weight, weight);
//   ik.setLookAt(spine.position() + camera.forward() * 200.0f, {weight, weight * 0.5f, weight});
//   ...
//   ik.apply(skeleton, pose, character);   // after sampling, before skinning
//
// Order inside apply: the pelvis offset (foot placement lowers the hips),
// then the look-at (spine, chest, neck, head), then the four limbs, each
// from the pose the steps before left. Goals are world space; the pose is
// local (relative to parents, the root bone relative to the character's
// object). Goals stay set until changed or cleared: clear() at the start of
// each IK callback is how a goal stops when the callback no longer sets it.
// Limbs the rig lacks are skipped; nothing in it allocates once the scratch
// buffers have grown to the skeleton's size.
#include <array>
#include <vector>

#include "engine/anim/ik.h"
#include "engine/anim/look_at.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"

namespace engine::anim {

enum class IKLimb : uint8_t { LeftHand, RightHand, LeftFoot, RightFoot, Count };
inline constexpr int kIKLimbCount = static_cast<int>(IKLimb::Count);

class HumanoidIK {
 public:
  void setGoal(IKLimb limb, const Vec3& position, const Quat& rotation, float position_weight,
               float rotation_weight);
  void setGoalPosition(IKLimb limb, const Vec3& position) { goalRef(limb).position = position; }
  void setGoalRotation(IKLimb limb, const Quat& rotation) { goalRef(limb).rotation = rotation; }
  void setGoalWeights(IKLimb limb, float position_weight, float rotation_weight);
  // A point the knee / elbow bends towards (world); without one the limb
  // keeps the bend of its animated pose.
  void setPole(IKLimb limb, const Vec3& pole);
  void clearPole(IKLimb limb) { settings_[size_t(limb)].use_pole = false; }
  const IKGoal& goal(IKLimb limb) const { return goals_[size_t(limb)]; }

  void setLookAt(const Vec3& target, const LookAtWeights& weights);
  void setLookAtTarget(const Vec3& target) { look_target_ = target; }
  void setLookAtWeights(const LookAtWeights& weights) { look_ = weights; }
  const LookAtWeights& lookAtWeights() const { return look_; }
  const Vec3& lookAtTarget() const { return look_target_; }

  // Hips moved by this much along the character's up (m; negative lowers
  // them), before anything else.
  void setPelvisOffset(float metres) { pelvis_offset_ = metres; }
  float pelvisOffset() const { return pelvis_offset_; }

  // Every weight to 0, the pelvis offset to 0, the poles off.
  void clear();
  bool active() const;

  // Applies the goals to `pose` (local, of `skeleton`) of a character whose
  // object stands at `root` (world). Returns false when nothing was to do.
  bool apply(const Skeleton& skeleton, LocalPose& pose, const JointPose& root);
  // World poses of the bones as the last apply left them (the bones below
  // a hand or foot are not brought up to date).
  const std::vector<JointPose>& worldPoses() const { return world_; }

 private:
  IKGoal& goalRef(IKLimb limb) { return goals_[size_t(limb)]; }
  void computeWorld(const Skeleton& skeleton, const LocalPose& pose, const JointPose& root);

  std::array<IKGoal, kIKLimbCount> goals_{};
  std::array<TwoBoneSettings, kIKLimbCount> settings_ = defaultSettings();
  LookAtWeights look_{0.0f, 0.0f, 0.0f, 90.0f};
  Vec3 look_target_{0.0f};
  float pelvis_offset_ = 0.0f;
  std::vector<JointPose> world_;
  std::vector<JointPose> chain_;
  static std::array<TwoBoneSettings, kIKLimbCount> defaultSettings();
};

// The roles of a limb: upper, lower, end.
std::array<HumanBone, 3> limbRoles(IKLimb limb);

}  // namespace engine::anim

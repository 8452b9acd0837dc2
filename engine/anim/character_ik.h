#pragma once
// The IK stage of an animated character: a behaviour beside the Animator
// that holds the character's IK goals (HumanoidIK) and applies them to every
// sampled pose, after the foot placement of the same object (if it has one)
// and the animation IK callback have set them.
//
//   auto* ik = character->getComponent<CharacterIK>();
//   ik->on_ik = [this](HumanoidIK& goals) {          // the animation IK callback
//     goals.setGoal(IKLimb::RightHand, hand->position(), hand->rotation(), WeightIK, WeightIK);
//     goals.setLookAt(spine->position() + camera->forward() * 200.0f, {WeightIK, WeightIK * 0.5f, WeightIK});
//   };
//
// Each pass: every goal is cleared, the foot placement writes the feet and
// the pelvis, on_ik writes what the character wants now, and the pass is
// applied. A goal the callback stops setting stops at once. The ragdoll
// (engine/anim/ragdoll.h) comes after this stage: a limp body overrides it.
// Without an Animator on the object the stage does nothing (a warning once).
#include <functional>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid_ik.h"
#include "engine/core/behaviour.h"

namespace engine::anim {

// Order of the stage on the Animator (lower first): after what samples the
// pose, before the ragdoll (kRagdollStageOrder, 200).
inline constexpr int kIKStageOrder = 100;

class CharacterIK : public Behaviour, public PoseModifier {
 public:
  bool ik_enabled = true;  // scene data: off leaves the pose as sampled

  std::function<void(HumanoidIK&)> on_ik;
  HumanoidIK& goals() { return ik_; }

  void onStart() override;
  void onDestroy() override;
  void modifyPose(PoseView& view) override;

 private:
  HumanoidIK ik_;
  Handle<Animator> animator_;
};

}  // namespace engine::anim

/*
 * Adds itself to the Animator found on the same object at start and removes itself through the
 * kept handle on destroy, so the pose work in between is driven by the Animator.
 */
#include "engine/anim/character_ik.h"

#include "engine/anim/foot_placement.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine::anim {

ENGINE_REGISTER(CharacterIK) { t.field("ik_enabled", &CharacterIK::ik_enabled); }

void CharacterIK::onStart() {
  Animator* animator = object().getComponent<Animator>();
  if (!animator) {
    Log::warning("CharacterIK on '" + object().path() + "': no Animator on the object; the IK does nothing");
    return;
  }
  animator_ = animator;
  animator->addModifier(*this, *this, kIKStageOrder);
}

void CharacterIK::onDestroy() {
  if (Animator* a = animator_.get()) a->removeModifier(*this);
}

void CharacterIK::modifyPose(PoseView& view) {
  if (!ik_enabled) return;
  ik_.clear();
  if (FootPlacement* feet = object().getComponent<FootPlacement>())
    if (feet->isActiveAndEnabled()) feet->modifyPose(view.skeleton, view.local, ik_, view.dt);
  if (on_ik) on_ik(ik_);
  // Root motion has already moved the object this pass, so the goals are solved against its new
  // placement. updateModel runs only when apply returns true.
  if (ik_.apply(view.skeleton, view.local, JointPose{object().position(), object().rotation()})) view.updateModel();
}

}  // namespace engine::anim

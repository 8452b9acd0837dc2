#pragma once
// A small humanoid for the animation tests: hips 1 m up, a spine, a head,
// one arm and one leg a side, named like the articulated people's parts.
#include "engine/anim/skeleton.h"

namespace anim_test {

inline engine::anim::Skeleton smallRig() {
  using engine::Vec3;
  engine::anim::Skeleton s;
  const int hips = s.addBone("Hips", engine::anim::kNoBone, Vec3(0, 1.0f, 0));
  const int spine = s.addBone("Spine", hips, Vec3(0, 0.1f, 0));
  s.addBone("Head", spine, Vec3(0, 0.5f, 0));
  const int ua_l = s.addBone("UpperArm_L", spine, Vec3(-0.2f, 0.45f, 0));
  const int la_l = s.addBone("LowerArm_L", ua_l, Vec3(0, -0.3f, 0));
  s.addBone("Hand_L", la_l, Vec3(0, -0.25f, 0));
  const int ua_r = s.addBone("UpperArm_R", spine, Vec3(0.2f, 0.45f, 0));
  const int la_r = s.addBone("LowerArm_R", ua_r, Vec3(0, -0.3f, 0));
  s.addBone("Hand_R", la_r, Vec3(0, -0.25f, 0));
  const int ul_l = s.addBone("UpperLeg_L", hips, Vec3(-0.1f, 0, 0));
  const int ll_l = s.addBone("LowerLeg_L", ul_l, Vec3(0, -0.45f, 0));
  s.addBone("Foot_L", ll_l, Vec3(0, -0.45f, 0));
  const int ul_r = s.addBone("UpperLeg_R", hips, Vec3(0.1f, 0, 0));
  const int ll_r = s.addBone("LowerLeg_R", ul_r, Vec3(0, -0.45f, 0));
  s.addBone("Foot_R", ll_r, Vec3(0, -0.45f, 0));
  s.assignRolesByName();
  return s;
}

}  // namespace anim_test

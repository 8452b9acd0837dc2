/*
 * Builds a skeleton in code from the hips outwards, each bone placed by an offset from its parent,
 * then derives the humanoid roles from the bone names.
 */
#pragma once
// The humanoid the animation benchmarks pose: 1.75 m tall, every humanoid
// role (26 bones with toes), arms hanging.
#include <string>

#include "engine/anim/skeleton.h"

namespace benchpeople {

inline engine::anim::Skeleton person() {
  using engine::Vec3;
  using engine::anim::kNoBone;
  engine::anim::Skeleton s;
  // addBone's returned index is the parent argument for later bones, so a parent must be added
  // before its children.
  const int hips = s.addBone("Hips", kNoBone, Vec3(0, 0.95f, 0));
  const int spine = s.addBone("Spine", hips, Vec3(0, 0.1f, 0));
  const int chest = s.addBone("Chest", spine, Vec3(0, 0.15f, 0));
  const int upper = s.addBone("UpperChest", chest, Vec3(0, 0.15f, 0));
  const int neck = s.addBone("Neck", upper, Vec3(0, 0.12f, 0));
  s.addBone("Head", neck, Vec3(0, 0.1f, 0));
  // side is both the sign of x and the suffix: -1 gives "_L", with the upper arm at x = -0.05 -
  // 0.13 = -0.18.
  for (int side : {-1, 1}) {
    const char* l = side < 0 ? "_L" : "_R";
    const int sh = s.addBone(std::string("Shoulder") + l, upper, Vec3(side * 0.05f, 0.08f, 0));
    const int ua = s.addBone(std::string("UpperArm") + l, sh, Vec3(side * 0.13f, 0, 0));
    const int la = s.addBone(std::string("LowerArm") + l, ua, Vec3(0, -0.28f, 0));
    s.addBone(std::string("Hand") + l, la, Vec3(0, -0.25f, 0));
    const int ul = s.addBone(std::string("UpperLeg") + l, hips, Vec3(side * 0.1f, -0.05f, 0));
    const int ll = s.addBone(std::string("LowerLeg") + l, ul, Vec3(0, -0.42f, 0));
    const int ft = s.addBone(std::string("Foot") + l, ll, Vec3(0, -0.42f, 0));
    // Heights add up down the leg: 0.95 - 0.05 - 0.42 - 0.42 puts the foot at 0.06, and the toes
    // at 0.01.
    s.addBone(std::string("Toes") + l, ft, Vec3(0, -0.05f, 0.12f));
  }
  // Comes after the last addBone, and depends on the name spellings above.
  s.assignRolesByName();
  return s;
}

}  // namespace benchpeople

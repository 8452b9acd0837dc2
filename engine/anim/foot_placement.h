#pragma once
// Foot placement: plants the feet of a walking or standing character on the
// ground under them (steps, kerbs, slopes) and lowers the hips so the lower
// foot can reach, through the humanoid IK pass.
//
// Each pose pass, for each foot, a ray goes down through the animated foot
// (from ray_above over it to ray_below under it) on ground_layers. The
// ground found there, measured against the ground the character's object
// stands on, moves the foot's goal up or down by the same amount: a foot
// lifted by the walk stays lifted above a step, and its sole turns with the
// ground's slope (up to max_foot_tilt). The hips follow the lower foot.
//
// The three switches, written by the character every frame:
//   smooth_ik_transition    on: the feet's IK weight eases to 1 (planted);
//                           off: it eases to 0 (the feet follow the clip),
//                           as in the air, so landing and take-off blend
//   block_body_positioning  on: the hips are never raised above their
//                           animated height, only lowered
//   dynamic_body_placing    on: the hips follow the ground under the feet;
//                           off: they ease back to their animated height
//
// The animation pass calls modifyPose after the ragdoll and before the IK
// pass is applied; it writes the two foot goals and the pelvis offset of
// `ik`. Rays never hit the character's own colliders.
//
// Scene data: {"type": "FootPlacement", "ground_layers": ["Default", "Terrain"]}
#include "engine/anim/humanoid_ik.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/core/behaviour.h"
#include "engine/physics/layers.h"

namespace engine::anim {

class FootPlacement : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  bool smooth_ik_transition = true;
  bool block_body_positioning = false;
  bool dynamic_body_placing = true;
  LayerMask ground_layers = LayerMask::layer(kLayerDefault) | LayerMask::layer(kLayerTerrain) |
                            LayerMask::layer(kLayerWalls) | LayerMask::layer(kLayerVehicleMeshCollider);
  float ray_above = 0.5f;         // m over the animated foot the ray starts (the highest step found)
  float ray_below = 0.5f;         // m under it the ray reaches (the deepest step found)
  float max_pelvis_drop = 0.4f;   // m the hips may go down
  float max_pelvis_rise = 0.2f;   // m they may go up (block_body_positioning off)
  float max_foot_tilt = 30.0f;    // degrees the sole turns with the ground
  float weight_speed = 8.0f;      // 1/s: the IK weight closes this share of its gap per second
  float body_speed = 10.0f;       // 1/s: the same for the hips

  // --- run time -------------------------------------------------------------
  void modifyPose(const Skeleton& skeleton, const LocalPose& pose, HumanoidIK& ik, float dt);

  float weight() const { return weight_; }
  float pelvisOffset() const { return pelvis_; }  // m along the character's up
  // Ground offset found under a foot (m; + higher than the character's
  // ground), and whether ground was found (0 left, 1 right).
  float footOffset(int side) const { return foot_offset_[side & 1]; }
  bool footGrounded(int side) const { return grounded_[side & 1]; }

 private:
  bool castDown(const Vec3& from, float length, Vec3& point, Vec3& normal) const;

  float weight_ = 0.0f;
  float pelvis_ = 0.0f;
  float foot_offset_[2] = {0.0f, 0.0f};
  bool grounded_[2] = {false, false};
  std::vector<JointPose> model_;
};

}  // namespace engine::anim

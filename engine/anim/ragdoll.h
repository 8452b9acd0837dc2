#pragma once
// The ragdoll component: a body per major bone (see ragdoll_layout.h) that
// takes over the pose when the character goes limp and hands it back to the
// animation when it gets up.
//
// States:
//   Animated   the animation drives the pose. The bodies are out of the
//              physics world (they cost nothing), or, with
//              kinematic_when_animated, kinematic triggers that follow the
//              bones (rays and triggers find the limbs; nothing is pushed).
//   Ragdolled  the bodies are dynamic, start from the last animated pose with
//              the character's velocity, fall and come to rest; the pose is
//              read from them. The character's own colliders are switched
//              off and its body made kinematic meanwhile, and the character
//              object follows the pelvis along the ground (so cameras and
//              distance checks follow the body). After time_to_get_up
//              seconds it gets up.
//   GettingUp  the character stands where the pelvis lies; the pose blends
//              from the lying one to the animation over get_up_time seconds,
//              then it is Animated again.
//
// Write `state` to switch (Ragdolled makes it go limp, Animated makes a limp
// one get up now); the change is applied at the next frame step. Going limp
// sends the named message "DisableLocomotion" to the character's object and
// calls onRagdollStarted on every behaviour there that is a RagdollListener;
// being animated again calls onRagdollRecovered.
//
// The ragdoll is the last stage of the Animator on its object (registered on
// start, order kRagdollStageOrder, after the IK): a limp body overrides the
// sampled and bent pose, and getting up blends back to it. The joints'
// limits count from the skeleton's rest pose, whatever pose the character
// goes limp in.
//
// Scene data: {"type": "Ragdoll", "time_to_get_up": 3, "total_mass": 70}
#include <array>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/pose.h"
#include "engine/anim/ragdoll_layout.h"
#include "engine/anim/skeleton.h"
#include "engine/core/behaviour.h"
#include "engine/physics/layers.h"

namespace engine {
class RigidBody;
class Collider;
}  // namespace engine

namespace engine::anim {

enum class RagdollState : uint8_t { Animated = 0, Ragdolled = 1, GettingUp = 2 };

inline constexpr int kRagdollStageOrder = 200;

// Behaviours on the character's object that want to hear of the ragdoll.
class RagdollListener {
 public:
  virtual void onRagdollStarted() {}    // went limp (the third-person controller clears IsDriving)
  virtual void onRagdollRecovered() {}  // animated again (it clears DisableAllMove)

 protected:
  ~RagdollListener() = default;
};

class Ragdoll : public Behaviour, public PoseModifier {
 public:
  // --- scene data ---------------------------------------------------------
  RagdollState state = RagdollState::Animated;
  float time_to_get_up = 3.0f;    // s limp before getting up
  float get_up_time = 0.6f;       // s of blending from lying to the animation
  float total_mass = 70.0f;       // kg over all bodies
  bool kinematic_when_animated = false;
  // What the character stands on (the body is put on it while limp and
  // when it gets up).
  LayerMask ground_layers = LayerMask::layer(kLayerDefault) | LayerMask::layer(kLayerTerrain) |
                            LayerMask::layer(kLayerVehicleMeshCollider);
  // Layer of the bodies: "Ignore Raycast" by default, so ground rays and aim
  // rays pass through the limp body.
  int body_layer = kLayerIgnoreRaycast;

  // --- run time -------------------------------------------------------------
  // Goes limp now (at the next pose pass), with `velocity` (units/s) added
  // to the character's own.
  void ragdoll(const Vec3& velocity = Vec3(0.0f));
  void goLimpByMessage() { ragdoll(); }  // the named message "Ragdoll"
  RagdollState appliedState() const { return applied_; }
  // Seconds limp so far (0 while animated).
  float timeRagdolled() const { return limp_time_; }
  bool built() const { return built_; }
  const RagdollLayout& layout() const { return rest_layout_; }
  // The body of a part, or null (not built, or the rig lacks the part).
  RigidBody* body(RagdollPart part) const;

  // The post-pose stage: stores the animated pose, or replaces it with the
  // bodies' (limp) or the blend back (getting up). `pose` is the local
  // pose of `skeleton`, relative to this object.
  void modifyPose(const Skeleton& skeleton, LocalPose& pose);
  void modifyPose(PoseView& view) override;

  void update() override;
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  struct Part {
    ObjectRef object;
    RigidBody* body = nullptr;
    int bone = kNoBone;
    JointPose bone_in_part;  // the bone seen from the body, taken when going limp
  };

  void build(const Skeleton& skeleton);
  void goLimp(const Skeleton& skeleton);
  void startGettingUp();
  void finishGettingUp();
  void setPartsActive(bool active);
  void placeParts(const RagdollLayout& now, bool kinematic);
  void setOwnColliders(bool on);
  void followPelvis();
  void settle(float dt);
  bool groundBelow(const Vec3& from, float& y) const;
  void readBodies(LocalPose& pose);
  JointPose rootPose() const;

  bool built_ = false;
  bool build_failed_ = false;
  RagdollState applied_ = RagdollState::Animated;
  std::vector<int> parents_;       // the skeleton's parents, copied at build
  RagdollLayout rest_layout_;      // laid out on the rest pose
  std::vector<Part> parts_;        // in the layout's order
  std::vector<int> part_of_bone_;  // index into parts_, or -1
  LocalPose animated_;             // the last animated pose
  LocalPose frozen_;               // pose when going limp / when getting up
  std::vector<JointPose> model_;   // scratch
  bool have_pose_ = false;
  bool limp_pending_ = false;
  bool get_up_pending_ = false;
  Vec3 extra_velocity_{0.0f};
  float limp_time_ = 0.0f;
  float get_up_elapsed_ = 0.0f;
  float still_time_ = 0.0f;  // s every body has been nearly still
  // The character's own physics, switched off while limp.
  std::vector<Collider*> own_colliders_;
  std::vector<bool> own_colliders_enabled_;
  Handle<Animator> animator_;
  bool own_body_was_kinematic_ = false;
};

}  // namespace engine::anim

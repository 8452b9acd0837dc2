#pragma once
// ThirdPersonController: the character the player walks, runs, jumps,
// crouches, rolls and fights with (the object named and tagged "Player").
//
// Every frame while alive and not locked (DisableAllMove): input handling,
// turning, footsteps, weapon bookkeeping, ride control, the weapon pick-up
// probe, weapon IK targets and the foot placement switches, in that order;
// then, when locked, the armed layer and hand IK weights drop to 0; last,
// Health is copied into LifeBar.life. Once dead only the dead frame runs.
// Every physics step while alive: the movement step (slope check, speed
// targets, ground motion), then the step correction.
//
// The body is a dynamic rigid body with rotation frozen and one capsule
// collider on this object; ground, walls and steps are probed against
// WhatIsGround. The locomotion lives in third_person_locomotion.cpp, the
// creation, frame order, volumes and death in third_person_controller.cpp.
#include <string>
#include <vector>

#include "engine/anim/ragdoll.h"
#include "engine/audio/clip_library.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/physics/layers.h"
#include "engine/physics/queries.h"

namespace engine {
class AudioSource;
class Camera;
class RigidBody;
struct Collision;
struct TriggerContact;
}  // namespace engine
namespace engine::anim {
class Animator;
class FootPlacement;
class CharacterIK;
}  // namespace engine::anim
namespace engine {
class Collider;
}

class Weapon;
class Vehicle;
class CamPivotController;
class GameManagerAndUI;

// Footstep sounds for ground objects carrying one tag.
struct FootstepAudios {
  std::string SurfaceTag;
  std::vector<engine::AudioClipRef> AudioClips;
};

// The ragdoll tells the character when it goes limp (riding ends) and when it
// is animated again (the lock of DisableLocomotion is lifted).
class ThirdPersonController : public engine::Behaviour, public engine::anim::RagdollListener {
 public:
  // --- scene data: movement -------------------------------------------------
  float Speed = 3.0f;                  // units/s at velocity multiplier 1
  float RotationSpeed = 3.0f;          // turn rate towards the desired heading, 1/s
  float JumpForce = 2.5f;              // jump impulse = 200 x JumpForce along up, N*s
  float AirInfluenceControll = 0.5f;   // steering in the air
  bool CurvedMovement = true;          // unarmed: move along the own forward while turning
  bool BodyInclination = true;         // lean into turns ("bodyrotation")
  bool RootMotion = false;             // the animation drives ground motion
  float RootMotionSpeed = 1.0f;
  bool RootMotionRotation = true;
  bool RagdollWhenDie = false;
  bool SlowmotionWhenDie = false;
  engine::LayerMask WhatIsGround;      // ground and walls for every probe
  float GroundCheckRadious = 0.1f;     // half width and depth of the ground box, units
  float GroundCheckHeighOfsset = 0.0f; // ground box centre above the origin, units
  float GroundCheckSize = 1.0f;        // half height of the ground box, units
  bool EnableStepCorrection = true;
  float FootstepHeight = 0.55f;        // step-up probe origin height, units
  float ForwardStepOffset = 0.3f;      // step-up probe lead, and lift added to a step target, units
  float StepHeight = 0.05f;            // the step-up probe ends this far above the feet, units
  float MaxFootstepTime = 0.45f;       // footstep period at velocity multiplier 1, s
  std::vector<FootstepAudios> FootstepAudioClips;
  float Health = 100.0f;               // 0 or less kills

  // --- scene data: combat (used by the weapon handling) ---------------------
  bool EnabledPunchAttacks = false;
  engine::TemplateRef PunchCollisionParticle;
  engine::Handle<engine::Object> PivotWeapons;  // carries the weapon position holder
  std::vector<engine::Handle<Weapon>> Weapons;  // index = slot number
  engine::LayerMask CrosshairHitMask;

  // --- references (found or made on creation) -------------------------------
  engine::Handle<GameManagerAndUI> Game;
  engine::Handle<engine::anim::Animator> anim;
  engine::Handle<engine::RigidBody> rb;
  engine::Handle<engine::AudioSource> AudioS;
  engine::Handle<engine::Camera> MyCamera;
  engine::Handle<CamPivotController> MyPivotCamera;
  engine::Handle<engine::anim::Ragdoll> ragdoll;
  engine::Handle<engine::anim::FootPlacement> foot_placement;
  engine::Handle<engine::Object> HumanoidSpine;        // scene data, or the rig's upper chest / chest
  engine::Handle<engine::Object> DirectionTransform;   // child "Direction Transform": desired heading
  engine::Handle<engine::Object> IKPositionLeftHand;   // child "Left Hand IK Target"
  engine::Handle<engine::Object> IKPositionRightHand;  // child "Right Hand IK Target"

  // --- run-time state: locomotion -------------------------------------------
  float HorizontalX = 0.0f, VerticalY = 0.0f;  // move axes, -1..1
  engine::Vec3 DesiredDirection{0.0f};
  engine::Quat DesiredCameraRotation{1, 0, 0, 0};  // the camera's yaw only
  float VelocityMultiplier = 0.0f;
  float BodyRotation = 0.0f;
  float GroundAngle = 0.0f;            // degrees from world up
  bool IsSliding = false;
  float SlidingVelocity = 0.0f;        // units/s, vertical
  engine::RaycastHit Step_Hit;
  bool AdjustHeight = false;
  engine::Vec3 RootMotionDeltaPosition{0.0f};
  float currentFootstepTime = 0.0f;    // s
  engine::Handle<Vehicle> VehicleInArea;

  bool IsDead = false, DisableAllMove = false, CanMove = false, IsMoving = false;
  bool IsRunning = false, IsCrouched = false, IsJumping = false, IsGrounded = true;
  bool IsAttacking = false, IsRolling = false, IsDriving = false, ToEnterVehicle = false;
  bool WallInFront = false, InverseKinematics = true;

  // --- run-time state: combat -----------------------------------------------
  engine::Handle<Weapon> WeaponInUse;
  int WeaponID = -1;                   // -1 unarmed
  float IsArmedWeight = 0.0f;          // armed upper-body layer weight, 0..1
  bool IsArmed = false, IsAiming = false, ToPickupWeapon = false, CanShoot = false;
  bool IsReloading = false;
  float currenttimetodisable_isattacking = 0.0f;
  engine::LayerMask WeaponLayer;
  float WeightIK = 0.0f;               // hand IK weight, 0..1

  // --- operations called by other behaviours and by animation events --------
  void DisableLocomotion();
  void DisableLocomotionForTime(float time);
  void EnableMove();
  void nomove();
  void move();
  void roll();
  void rollout();
  void _disablejump();
  void _disableroll();

  // Damage a "Bullet_Police" hit takes from Health.
  static constexpr float kPoliceBulletDamage = 2.0f;

  // Whether VehicleInArea holds a live vehicle.
  bool vehicleInArea() const { return engine::HandleTable::resolve(VehicleInArea.id()) != nullptr; }

  void onCreate() override;
  void update() override;
  void fixedUpdate() override;
  void onTriggerEnter(const engine::TriggerContact& contact) override;
  void onTriggerExit(const engine::TriggerContact& contact) override;
  void onCollisionEnter(const engine::Collision& collision) override;
  void onRagdollStarted() override;
  void onRagdollRecovered() override;

 private:
  // --- frame steps (third_person_locomotion.cpp unless noted) ---------------
  void inputHandling(float dt);
  void turning(float dt);
  void footsteps(float dt);
  void weaponBookkeeping();               // third_person_controller.cpp
  void rideControl();                     // third_person_ride.cpp
  void vehicleAreaEntered(const engine::Object& volume);  // third_person_ride.cpp
  void carryOnSeat(Vehicle& vehicle);     // third_person_ride.cpp
  void leaveVehicle(Vehicle& vehicle);    // third_person_ride.cpp
  void weaponPickupProbe();               // third_person_controller.cpp
  void weaponIKTargets(float dt);         // third_person_controller.cpp
  void footPlacementSwitches();           // third_person_controller.cpp
  void deadFrame();                       // third_person_controller.cpp
  // --- physics steps ----------------------------------------------------------
  void slopeCheck(float dt);
  void movementStep(float dt);
  void stepCorrection(float dt);
  void rootMotionMove(engine::anim::Animator& animator);
  void easeVelocity(float target, float rate);
  // --- helpers ------------------------------------------------------------------
  // A ray against `mask` (solid colliders only); false in a world without
  // physics, where the character probes nothing.
  bool ray(const engine::Vec3& origin, const engine::Vec3& direction, float length, engine::RaycastHit& hit,
           engine::LayerMask mask, bool hit_triggers = false) const;
  void hazard(const engine::Object* other);  // DeadZone and RagdollZone, by tag
  void findReferences();
  void followSpine();
  void setAnimBool(int id, bool v);
  void setAnimFloat(int id, float v);
  void setArmedLayerWeight(float w);
  bool riding() const { return IsDriving; }

  engine::Handle<engine::Collider> collider_;       // the one collider on this object
  engine::Handle<engine::Object> spine_follower_;   // stands in for a skinned rig's chest bone
  int spine_bone_ = -1;                             // its bone in the animator's skeleton
  // Animator parameter ids, looked up once the controller is bound (-1 absent).
  struct AnimIds {
    int vertical = -1, horizontal = -1, velocity = -1, bodyrotation = -1, armed = -1, crouched = -1,
        isgrounded = -1, jumping = -1, running = -1, driving = -1;
    const void* for_controller = nullptr;
  } ids_;
  void refreshAnimIds();
  int armed_layer_ = 1;
  double next_lookup_ = 0.0;  // s of unscaled time: a missing pivot or interface is looked for again then
  bool was_sliding_ = false;
  std::vector<engine::Collider*> overlap_;  // scratch of the ground check
};

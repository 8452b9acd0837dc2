#pragma once
// CamPivotController: the third-person camera rig. A pivot object follows
// the character (its spine on foot, the vehicle while riding) and turns with
// the look axes; its child camera sits behind and beside it, over the weapon
// while aiming, farther back while riding and orbiting the body after death,
// and is kept out of walls. It also owns the game-wide slow motion
// (DoSlowMotion) and the camera kick of punches and recoil (Shake).
//
// Order: update() turns the pivot and runs the slow-motion recovery;
// fixedUpdate() moves the pivot towards its target; lateUpdate(), after every
// frame update, places the camera.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine {
class Camera;
namespace kits {
class TouchField;
class ThirdPersonInput;
}
}  // namespace engine
class ThirdPersonController;

class CamPivotController : public engine::Behaviour {
 public:
  // --- scene data -------------------------------------------------------------
  engine::Handle<ThirdPersonController> PlayerTarget;  // the first one in the scene when unset
  float MovementSpeed = 25.0f;           // follow rate of the pivot, 1/s
  bool CameraShakeWhenShooting = true;
  float CameraShakeSensibility = 0.5f;
  engine::LayerMask CameraCollisionLayer;         // obstacles on foot
  engine::LayerMask CameraCollisionDrivingLayer;  // obstacles while riding
  float RotationSpeed = 5.0f;
  float Distance = 3.0f;                 // units, unarmed and after death
  float IsArmedDistance = 1.0f;          // units, armed
  int FPS_Limit = 60;                    // application frame-rate target set on creation
  float TargetHeight = 0.0f;             // pivot height above the spine on foot, units
  float X_adjust = 0.6f, Y_adjust = 0.45f;  // camera offset right and up on foot, units
  float DistanceCarDriving = 7.0f, DistanceMotocycleDriving = 5.0f;  // units
  float X_adjustDriving = 0.0f, Y_adjustDriving = 0.0f, Z_adjustDriving = 1.0f;  // units
  float MinRotation = -80.0f, MaxRotation = 80.0f;  // degrees, bounds of the pitch
  bool EnableSlowmotion = true;

  // --- run-time state -----------------------------------------------------------
  engine::Handle<engine::Camera> mCamera;
  float StartCameraFOV = 60.0f;          // degrees
  bool IsMobile = false;                 // the input layer's mobile flag (set by the on-foot interface)
  float ActualDistance = 5.0f;           // current on-foot camera distance, units
  bool Aiming = false;                   // the character's aim flag as of the previous frame
  float rotX = 0.0f, rotY = 0.0f;        // pivot pitch and yaw, degrees
  float xmouse = 0.0f, ymouse = 0.0f;    // this frame's pitch and yaw input
  bool VehicleCameraAutoRotation = false;
  float CurrentTimeToAutoRotation = 0.0f;  // s without camera input while riding
  float SlowDownLenght = 1.0f;           // s, length of the current slow motion
  bool slow_motion_running = false;      // between DoSlowMotion and DisableSlowmotion
  engine::Handle<engine::kits::TouchField> touch_field, shot_field;  // "Touch", "ShotButton" on mobile

  // --- operations ---------------------------------------------------------------
  // Scale is clamped into (0, 1] and the duration kept above 0.
  void DoSlowMotion(float timescale, float duration);
  void DisableSlowmotion();
  void Shake(float Strenght);

  void onCreate() override;
  void onEnable() override;
  void update() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  ThirdPersonController* character() const;
  engine::Vec3 spinePosition(const ThirdPersonController& c) const;
  const engine::Object* riddenBody(const ThirdPersonController& c) const;
  float ridingDistance(const ThirdPersonController& c) const;
  void findCamera();
  void followMobile();
  void turn(const ThirdPersonController& c, const engine::kits::ThirdPersonInput& in, float dt);
};

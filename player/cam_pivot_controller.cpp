#include "player/cam_pivot_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_math.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/kits/virtual_controls.h"
#include "engine/physics/queries.h"
#include "engine/render/camera.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"
#include "vehicles/vehicle.h"

ENGINE_REGISTER(CamPivotController) {
  t.field("PlayerTarget", &CamPivotController::PlayerTarget);
  t.field("MovementSpeed", &CamPivotController::MovementSpeed);
  t.field("CameraShakeWhenShooting", &CamPivotController::CameraShakeWhenShooting);
  t.field("CameraShakeSensibility", &CamPivotController::CameraShakeSensibility);
  t.field("CameraCollisionLayer", &CamPivotController::CameraCollisionLayer);
  t.field("CameraCollisionDrivingLayer", &CamPivotController::CameraCollisionDrivingLayer);
  t.field("RotationSpeed", &CamPivotController::RotationSpeed);
  t.field("Distance", &CamPivotController::Distance);
  t.field("IsArmedDistance", &CamPivotController::IsArmedDistance);
  t.field("FPS_Limit", &CamPivotController::FPS_Limit);
  t.field("TargetHeight", &CamPivotController::TargetHeight);
  t.field("X_adjust", &CamPivotController::X_adjust);
  t.field("Y_adjust", &CamPivotController::Y_adjust);
  t.field("DistanceCarDriving", &CamPivotController::DistanceCarDriving);
  t.field("DistanceMotocycleDriving", &CamPivotController::DistanceMotocycleDriving);
  t.field("X_adjustDriving", &CamPivotController::X_adjustDriving);
  t.field("Y_adjustDriving", &CamPivotController::Y_adjustDriving);
  t.field("Z_adjustDriving", &CamPivotController::Z_adjustDriving);
  t.field("MinRotation", &CamPivotController::MinRotation);
  t.field("MaxRotation", &CamPivotController::MaxRotation);
  t.field("EnableSlowmotion", &CamPivotController::EnableSlowmotion);
  // Run-time state, readable by scripts and the trace.
  t.field("ActualDistance", &CamPivotController::ActualDistance);
  t.field("rotX", &CamPivotController::rotX);
  t.field("rotY", &CamPivotController::rotY);
  t.field("VehicleCameraAutoRotation", &CamPivotController::VehicleCameraAutoRotation);
  t.field("CurrentTimeToAutoRotation", &CamPivotController::CurrentTimeToAutoRotation);
  t.field("SlowDownLenght", &CamPivotController::SlowDownLenght);
  t.field("slow_motion_running", &CamPivotController::slow_motion_running);
  t.method("DisableSlowmotion", &CamPivotController::DisableSlowmotion);
  t.method("Shake", &CamPivotController::Shake);
}

namespace {

using engine::Vec3;

using engine::lerpAngle;
using engine::lerpClamped;

// Yaw of a direction about +Y, degrees (0 along +Z, 90 along +X).
float yawOf(const Vec3& forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }

constexpr float kPhysicsStep = engine::kDefaultFixedDeltaTime;  // s at time scale 1
constexpr float kAimingLookFactor = 80.0f;  // look input factor while aiming (100 otherwise)
constexpr float kLookFactor = 100.0f;
constexpr float kPitchPerInput = -4.0f;  // rotX per unit of xmouse per second: up input looks up
constexpr float kYawPerInput = 10.0f;
constexpr float kAutoRotationDelay = 3.0f;  // s without look input while riding
constexpr float kAutoRotationRate = 2.0f;   // 1/s
constexpr float kAimFovRate = 15.0f, kFovRate = 10.0f, kDistanceRate = 5.0f;  // 1/s
constexpr float kWallClearance = 0.05f;     // units in front of a wall the camera stops
constexpr float kDeadSideOffset = 1.0f;     // units to the right of the body after death
// A character whose rig has no spine bone is followed this high above its
// feet (about a grown-up's chest), units.
constexpr float kSpineFallbackHeight = 1.3f;
// Bounds of a slow motion: a scale of 0 would be a pause no recovery ends,
// and a duration of 0 or less would recover at an infinite rate.
constexpr float kMinSlowMotionScale = 0.01f;
constexpr float kMinSlowMotionLength = 0.05f;  // s
constexpr float kMaxSlowMotionLength = 600.0f;  // s
// The L key's slow motion.
constexpr float kKeySlowMotionScale = 0.1f, kKeySlowMotionLength = 10.0f;

}  // namespace

ThirdPersonController* CamPivotController::character() const { return PlayerTarget.get(); }

engine::Vec3 CamPivotController::spinePosition(const ThirdPersonController& c) const {
  if (const engine::Object* spine = c.HumanoidSpine.get()) return spine->position();
  return c.object().position() + c.object().up() * kSpineFallbackHeight;
}

const engine::Object* CamPivotController::riddenBody(const ThirdPersonController& c) const {
  // Without a vehicle (it was removed) the rider, who sits facing along it,
  // stands for it.
  if (const Vehicle* v = c.VehicleInArea.get()) return v->gameObject();
  return c.gameObject();
}

float CamPivotController::ridingDistance(const ThirdPersonController& c) const {
  const Vehicle* v = c.VehicleInArea.get();
  return v && v->TypeOfVehicle == VehicleType::Motorcycle ? DistanceMotocycleDriving : DistanceCarDriving;
}

void CamPivotController::findCamera() {
  mCamera.reset();
  for (engine::Object* child : object().children()) {
    if (auto* cam = child->getComponentInChildren<engine::Camera>(true)) {
      mCamera = engine::Handle<engine::Camera>(cam);
      StartCameraFOV = cam->field_of_view;
      return;
    }
  }
  engine::Log::warning("CamPivotController on '" + object().path() +
                       "': no camera among its children; it places none");
}

void CamPivotController::onCreate() {
  if (!PlayerTarget) PlayerTarget = engine::Handle<ThirdPersonController>(world().findObjectOfType<ThirdPersonController>());
  if (const ThirdPersonController* c = character()) rotY = yawOf(c->object().forward());
  followMobile();
  // On desktop the pointer is asked of the input layer every frame (update),
  // so pause and menus get it back without the pivot knowing about them.

  // The app keeps a frame-rate cap given on its command line (--fps); the
  // pivot's limit applies otherwise.
  if (FPS_Limit > 0) world().app().setTargetFrameRate(FPS_Limit);
}

// Right after creation and at every later activation: the camera may have
// been swapped meanwhile.
void CamPivotController::onEnable() { findCamera(); }

// The mobile flag is the input layer's, which the on-foot interface manager
// sets when the game plays as on a phone; read every frame, so the order in
// which the two are created does not matter.
void CamPivotController::followMobile() {
  const bool mobile = engine::kits::thirdPersonInput(world()).mobile();
  if (mobile == IsMobile && (!mobile || touch_field || shot_field)) return;
  IsMobile = mobile;
  if (!IsMobile) return;
  // The look drags of a phone; the input layer reads the same areas.
  auto field = [&](const char* name) {
    const engine::Object* o = world().find(name);
    return engine::Handle<engine::kits::TouchField>(o ? o->getComponent<engine::kits::TouchField>() : nullptr);
  };
  touch_field = field("Touch");
  shot_field = field("ShotButton");
}

void CamPivotController::update() {
  engine::kits::ThirdPersonInput& in = engine::kits::thirdPersonInput(world());
  followMobile();
  const engine::Time& t = time();
  const float dt = t.deltaTime;
  ThirdPersonController* c = character();

  if (c && !c->IsDead) {
    if (!IsMobile) in.setLookWanted(true);
    turn(*c, in, dt);
  }

  if (EnableSlowmotion) {
    // Only a running slow motion recovers, and a stopped game (the pause
    // panel, the X key: time scale 0) stays stopped meanwhile.
    engine::Time& w = world().time();
    if (slow_motion_running && w.timeScale > 0.0f)
      w.timeScale = std::clamp(w.timeScale + t.unscaledDeltaTime / SlowDownLenght, 0.0f, 1.0f);
    if (input().getKeyUp(engine::Key::L) && w.timeScale > 0.0f)
      DoSlowMotion(kKeySlowMotionScale, kKeySlowMotionLength);
  }
}

void CamPivotController::turn(const ThirdPersonController& c, const engine::kits::ThirdPersonInput& in,
                              float dt) {
  using engine::kits::TpAxis;
  const float s = Aiming ? kAimingLookFactor : kLookFactor;
  xmouse = in.axis(TpAxis::RotateVertical) * s * dt;
  ymouse = in.axis(TpAxis::RotateHorizontal) * s * dt;
  rotX += xmouse * kPitchPerInput * dt;
  rotY += ymouse * kYawPerInput * dt;
  // A bounded pitch: the view never turns over the top or under the feet.
  rotX = std::clamp(rotX, std::min(MinRotation, MaxRotation), std::max(MinRotation, MaxRotation));

  if (c.IsDriving) {
    const bool no_input = xmouse == 0.0f && ymouse == 0.0f;
    if (no_input && VehicleCameraAutoRotation) {
      rotY = lerpAngle(rotY, yawOf(riddenBody(c)->forward()), kAutoRotationRate * dt);
    } else {
      if (!no_input) {
        VehicleCameraAutoRotation = false;
        CurrentTimeToAutoRotation = 0.0f;
      }
      CurrentTimeToAutoRotation += dt;
      if (CurrentTimeToAutoRotation >= kAutoRotationDelay) {
        CurrentTimeToAutoRotation = 0.0f;
        VehicleCameraAutoRotation = true;
      }
    }
  }
  object().setEulerAngles({rotX, rotY, 0.0f});
}

void CamPivotController::fixedUpdate() {
  const ThirdPersonController* c = character();
  if (!c || c->IsDead) return;
  const engine::Object& body = c->object();
  Vec3 target;
  if (c->IsDriving) {
    const engine::Object* vehicle = riddenBody(*c);
    target = vehicle->position() + body.up() * Y_adjustDriving + vehicle->forward() * Z_adjustDriving;
  } else {
    target = spinePosition(*c) + body.up() * TargetHeight;
  }
  object().setPosition(lerpClamped(object().position(), target, MovementSpeed * time().deltaTime));
}

void CamPivotController::lateUpdate() {
  engine::Camera* cam = mCamera.get();
  const ThirdPersonController* c = character();
  if (!cam || !c) return;
  engine::Object& pivot = object();
  engine::Object& camera = cam->object();
  const float dt = time().deltaTime;
  const bool riding = c->IsDriving && !c->IsDead;

  if (!riding && !Aiming)
    camera.setPosition(pivot.position() - pivot.forward() * ActualDistance + pivot.right() * X_adjust +
                       pivot.up() * Y_adjust);

  Aiming = c->IsAiming;
  const Weapon* weapon = c->WeaponInUse.get();
  if (Aiming && weapon && weapon->AimMode != WeaponAimMode::None) {
    const engine::Object& w = weapon->object();
    const Vec3& offset = weapon->CameraAimingPosition;
    camera.setPosition(w.position() + w.right() * offset.x + w.up() * offset.y + pivot.forward() * offset.z);
    cam->field_of_view = lerpClamped(cam->field_of_view, weapon->CameraFOV, kAimFovRate * dt);
  } else {
    cam->field_of_view = lerpClamped(cam->field_of_view, StartCameraFOV, kFovRate * dt);
  }

  if (c->IsDead) {
    const Vec3 spine = spinePosition(*c);
    pivot.setPosition(spine);
    camera.setPosition(spine - pivot.forward() * Distance + pivot.right() * kDeadSideOffset);
    camera.lookAt(spine);
  }

  ActualDistance = lerpClamped(ActualDistance, c->IsArmed ? IsArmedDistance : Distance, kDistanceRate * dt);

  if (riding)
    camera.setPosition(pivot.position() - pivot.forward() * ridingDistance(*c) + pivot.right() * X_adjustDriving +
                       pivot.up() * Y_adjustDriving);

  // Keep the camera out of walls: it stops just in front of the first thing
  // between the pivot's shoulder point and where it would be.
  const Vec3 from = riding ? pivot.position()
                           : pivot.position() + pivot.right() * (X_adjust * 0.5f) + pivot.up() * (Y_adjust * 0.5f);
  engine::RaycastHit hit;
  if (engine::Physics::linecast(from, camera.position(), hit, riding ? CameraCollisionDrivingLayer : CameraCollisionLayer,
                                engine::QueryTriggers::Ignore))
    camera.setPosition(hit.point + hit.normal * kWallClearance);
}

void CamPivotController::DoSlowMotion(float timescale, float duration) {
  if (!(timescale > kMinSlowMotionScale)) timescale = kMinSlowMotionScale;  // also NaN
  timescale = std::min(timescale, 1.0f);
  if (!(duration > kMinSlowMotionLength)) duration = kMinSlowMotionLength;
  duration = std::min(duration, kMaxSlowMotionLength);
  engine::Time& w = world().time();
  SlowDownLenght = duration;
  w.timeScale = timescale;
  w.fixedDeltaTime = timescale * kPhysicsStep;
  slow_motion_running = true;
  // Counted in game time: at the slowed rate it fires later in real time.
  invoke("DisableSlowmotion", duration * 0.4f);
}

void CamPivotController::DisableSlowmotion() {
  engine::Time& w = world().time();
  SlowDownLenght = 1.0f;
  // A pause opened in the same frame stays: its own buttons restart time.
  if (w.timeScale > 0.0f) w.timeScale = 1.0f;
  w.fixedDeltaTime = kPhysicsStep;
  slow_motion_running = false;
}

void CamPivotController::Shake(float Strenght) {
  if (CameraShakeWhenShooting) rotX += CameraShakeSensibility * Strenght;
}

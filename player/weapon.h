#pragma once
// Weapon: the firearm in the character's hands. Its settings and counters are
// what the character's weapon handling, the camera pivot and the on-foot
// interface read; firing (the rate timer, the spread, bullets, flash,
// casings, recoil and sounds) is driven by the character's combat code.
#include <cstdint>
#include <string>

#include "engine/audio/clip_library.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/physics/layers.h"
#include "engine/render/render_types.h"  // EnumCodec

enum class WeaponFireMode : uint8_t { Auto = 0, SemiAuto = 1, BoltAction = 2, Shotgun = 3 };
enum class WeaponAimMode : uint8_t { None = 0, CameraApproach = 1, Scope = 2 };

template <>
struct engine::EnumNames<WeaponFireMode> {
  static constexpr std::pair<WeaponFireMode, const char*> items[] = {
      {WeaponFireMode::Auto, "auto"},
      {WeaponFireMode::SemiAuto, "semi_auto"},
      {WeaponFireMode::BoltAction, "bolt_action"},
      {WeaponFireMode::Shotgun, "shotgun"}};
};
template <>
struct engine::FieldCodec<WeaponFireMode> : engine::EnumCodec<WeaponFireMode> {
  static const char* typeName() { return "fire mode"; }
};
template <>
struct engine::EnumNames<WeaponAimMode> {
  static constexpr std::pair<WeaponAimMode, const char*> items[] = {
      {WeaponAimMode::None, "none"},
      {WeaponAimMode::CameraApproach, "camera_approach"},
      {WeaponAimMode::Scope, "scope"}};
};
template <>
struct engine::FieldCodec<WeaponAimMode> : engine::EnumCodec<WeaponAimMode> {
  static const char* typeName() { return "aim mode"; }
};

class Weapon : public engine::Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  std::string WeaponName;
  int WeaponSwitchID = 0;            // slot in the character's weapon list
  int WeaponPositionID = 0;          // entry of the weapon position holder carrying it
  bool Unlocked = false;             // the slot may be selected
  int BulletsPerMagazine = 10;
  int TotalBullets = 150;            // reserve cartridges
  int BulletsAmounts = 10;           // cartridges in the magazine
  float Fire_Rate = 0.3f;            // s between shots
  float Precision = 0.5f;            // spread recovered per second
  float LossOfAccuracyPerShot = 1.0f;  // spread added per shot
  engine::TemplateRef BulletTemplate;
  engine::TemplateRef MuzzleFlashTemplate;
  engine::TemplateRef BulletCasingTemplate;
  engine::Handle<engine::Object> Shoot_Position;  // the muzzle
  WeaponFireMode FireMode = WeaponFireMode::Auto;
  WeaponAimMode AimMode = WeaponAimMode::None;
  engine::Vec3 CameraAimingPosition{0.0f, 0.1f, -0.2f};  // camera offset while aiming: right, up, forward
  std::string ScopeTexture;          // picture shown full screen while aiming a scope
  float CameraFOV = 30.0f;           // degrees while aiming
  bool GenerateProceduralAnimation = true;
  float RecoilForce = 0.1f;          // units
  float RecoilForceRotation = 20.0f; // degrees
  engine::Handle<engine::Object> GunSlider;
  float SliderMovementOffset = 0.0f; // units
  engine::Handle<engine::Object> IK_Position_LeftHand;
  engine::AudioClipRef ShootAudio;
  engine::AudioClipRef ReloadAudio;

  // --- run-time state -----------------------------------------------------
  engine::LayerMask CrosshairHitMask;   // copied from the character on creation
  float CurrentFireRateToShoot = 0.0f;  // s since the weapon last became unready
  float ShotErrorProbability = 0.0f;    // current spread
  bool CanShoot = false;
  bool IsShooted = false;
  engine::Vec3 SliderStartLocalPosition{0.0f};
};

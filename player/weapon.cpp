/*
 * Registers the data members of Weapon under text names and holds no weapon behaviour itself.
 */
#include "player/weapon.h"

#include "engine/core/registry.h"

// Each string spells its member exactly, underscores included, as in Fire_Rate. The compiler
// checks the member pointer but not the string, so after renaming a member the old string still
// builds and stays the registered name. There are only t.field entries here, so this block offers
// no method by name, unlike AutoDisable's.
ENGINE_REGISTER(Weapon) {
  t.field("WeaponName", &Weapon::WeaponName);
  t.field("WeaponSwitchID", &Weapon::WeaponSwitchID);
  t.field("WeaponPositionID", &Weapon::WeaponPositionID);
  t.field("Unlocked", &Weapon::Unlocked);
  t.field("BulletsPerMagazine", &Weapon::BulletsPerMagazine);
  t.field("TotalBullets", &Weapon::TotalBullets);
  t.field("BulletsAmounts", &Weapon::BulletsAmounts);
  t.field("Fire_Rate", &Weapon::Fire_Rate);
  t.field("Precision", &Weapon::Precision);
  t.field("LossOfAccuracyPerShot", &Weapon::LossOfAccuracyPerShot);
  t.field("BulletTemplate", &Weapon::BulletTemplate);
  t.field("MuzzleFlashTemplate", &Weapon::MuzzleFlashTemplate);
  t.field("BulletCasingTemplate", &Weapon::BulletCasingTemplate);
  t.field("Shoot_Position", &Weapon::Shoot_Position);
  t.field("FireMode", &Weapon::FireMode);
  t.field("AimMode", &Weapon::AimMode);
  t.field("CameraAimingPosition", &Weapon::CameraAimingPosition);
  t.field("ScopeTexture", &Weapon::ScopeTexture);
  t.field("CameraFOV", &Weapon::CameraFOV);
  t.field("GenerateProceduralAnimation", &Weapon::GenerateProceduralAnimation);
  t.field("RecoilForce", &Weapon::RecoilForce);
  t.field("RecoilForceRotation", &Weapon::RecoilForceRotation);
  t.field("GunSlider", &Weapon::GunSlider);
  t.field("SliderMovementOffset", &Weapon::SliderMovementOffset);
  t.field("IK_Position_LeftHand", &Weapon::IK_Position_LeftHand);
  t.field("ShootAudio", &Weapon::ShootAudio);
  t.field("ReloadAudio", &Weapon::ReloadAudio);
  t.field("ShotErrorProbability", &Weapon::ShotErrorProbability);
  // ThirdPersonController has a CanShoot of its own; this entry binds the weapon's, and setting
  // one does not change the other.
  t.field("CanShoot", &Weapon::CanShoot);
}

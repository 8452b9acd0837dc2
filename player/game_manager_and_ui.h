#pragma once
// GameManagerAndUI: the on-foot interface manager. It owns the mobile flag
// other on-foot behaviours read, scales the crosshair with the weapon's
// spread, shows the scope picture, the ammunition counter, the weapon name,
// the health bar and the pick-up and ride prompts, and switches between the
// on-foot and riding button panels of the touch controls.
//
// On creation: the crosshair's scale is its rest size; the character is the
// first ThirdPersonController when unset; panel switching starts 0.1 s later
// (enable_mobile_panels_controll); IsMobile is set by scene data or by the
// application (--mobile, a phone), and the input layer is told; the look
// area "Touch" is active exactly in mobile mode.
// Every frame, in this order: crosshair (size, spread, scope, visibility),
// weapon information, health bar, panels, death, F2, prompt.
//
// The crosshair is hidden while riding unless the rider aims, and with the
// whole interface once the character is dead (with HiddenAllUiWhenDie);
// aiming on foot never hides it.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui
namespace engine::kits {
class TouchField;
}
class ThirdPersonController;

class GameManagerAndUI : public engine::Behaviour {
 public:
  // --- scene data -------------------------------------------------------------
  engine::Handle<ThirdPersonController> PlayerCharacter;  // the first one in the scene when unset
  bool IsMobile = false;                 // touch controls; read by the character and the camera
  bool HiddenAllUiWhenDie = true;
  bool HiddenUIWhenPressF2 = true;
  engine::Handle<engine::Object> All_UI;  // keep this behaviour outside it: F2 must bring it back
  engine::Handle<engine::Object> MobileUIPanel, MobileButtonsPanel, MobileButtonsDrivingPanel;
  bool ShowInteractText = true;
  engine::Handle<engine::ui::Text> InteractText;
  bool ScaleCrosshairWithPrecision = true;
  bool HiddenWhenDriving = true;
  engine::Handle<engine::ui::Image> Crosshair, Scope;  // shown and hidden with their objects
  float CrosshairSensibility = 0.15f;    // crosshair growth per unit of spread
  bool DisplayWeaponInformation = true;
  engine::Handle<engine::ui::Text> WeaponName, BulletsCount;
  bool DisplayHeatlhBar = true;
  engine::Handle<engine::ui::Image> HealthBar;  // a filled image, 0..1

  // --- run-time state -----------------------------------------------------------
  engine::Handle<engine::kits::TouchField> MobileTouchfield;  // on "Touch"
  bool ControlMobilePanels = false;      // set 0.1 s after creation
  engine::Vec3 CrosshairStartSize{1.0f};
  float CurrentSize = 1.0f;

  // --- what the interface shows ---------------------------------------------
  // The prompts; a phone names the on-screen button (by its icon) instead of
  // a key it has not got.
  static constexpr const char* kPickupPrompt = "Press [F] to pick up weapon";
  static constexpr const char* kRidePrompt = "Press [F] to drive the vehicle";
  static constexpr const char* kPickupPromptTouch = "Tap the hand button to pick up weapon";
  static constexpr const char* kRidePromptTouch = "Tap the car button to drive the vehicle";
  static constexpr const char* kNoAmmo = "No ammo";
  static constexpr engine::Color kAmmoColor{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr engine::Color kNoAmmoColor{1.0f, 0.23f, 0.19f, 1.0f};
  // The prompt line for the character's state ("" for none); riding wins.
  static const char* interactPrompt(bool to_pickup_weapon, bool to_enter_vehicle, bool mobile);

  void enable_mobile_panels_controll();

  void onCreate() override;
  void update() override;
};

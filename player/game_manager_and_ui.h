#pragma once
// GameManagerAndUI: the on-foot interface manager. It owns the mobile flag
// other on-foot behaviours read, scales the crosshair with the weapon's
// spread, shows the scope picture, the ammunition counter, the weapon name,
// the health bar and the pick-up and ride prompts, and switches between the
// on-foot and riding button panels of the touch controls.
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
  engine::Handle<engine::Object> All_UI;
  engine::Handle<engine::Object> MobileUIPanel, MobileButtonsPanel, MobileButtonsDrivingPanel;
  bool ShowInteractText = true;
  engine::Handle<engine::ui::Text> InteractText;
  bool ScaleCrosshairWithPrecision = true;
  bool HiddenWhenDriving = true;
  engine::Handle<engine::ui::Image> Crosshair, Scope;
  float CrosshairSensibility = 0.15f;    // crosshair growth per unit of spread
  bool DisplayWeaponInformation = true;
  engine::Handle<engine::ui::Text> WeaponName, BulletsCount;
  bool DisplayHeatlhBar = true;
  engine::Handle<engine::ui::Image> HealthBar;  // a filled image

  // --- run-time state -----------------------------------------------------------
  engine::Handle<engine::kits::TouchField> MobileTouchfield;  // on "Touch"
  bool ControlMobilePanels = false;      // set 0.1 s after creation
  engine::Vec3 CrosshairStartSize{1.0f};
  float CurrentSize = 1.0f;

  void enable_mobile_panels_controll();

  void onCreate() override;
  void update() override;
};

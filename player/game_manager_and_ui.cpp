/*
 * Mirrors the player character's state into the on-foot interface. Creation settles the mobile
 * flag and passes it to the input layer; each update then takes one snapshot of the weapon and the
 * armed, aiming, riding and dead states, which the later blocks share. Widgets are reached through
 * handles that may be empty, and an empty one is skipped. The order of the blocks matters where
 * two of them switch the same object.
 */
#include "player/game_manager_and_ui.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/application.h"
#include "engine/core/game_math.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/kits/virtual_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"

ENGINE_REGISTER(GameManagerAndUI) {
  t.field("PlayerCharacter", &GameManagerAndUI::PlayerCharacter);
  t.field("IsMobile", &GameManagerAndUI::IsMobile);
  t.field("HiddenAllUiWhenDie", &GameManagerAndUI::HiddenAllUiWhenDie);
  t.field("HiddenUIWhenPressF2", &GameManagerAndUI::HiddenUIWhenPressF2);
  t.field("All_UI", &GameManagerAndUI::All_UI);
  t.field("MobileUIPanel", &GameManagerAndUI::MobileUIPanel);
  t.field("MobileButtonsPanel", &GameManagerAndUI::MobileButtonsPanel);
  t.field("MobileButtonsDrivingPanel", &GameManagerAndUI::MobileButtonsDrivingPanel);
  t.field("ShowInteractText", &GameManagerAndUI::ShowInteractText);
  t.field("InteractText", &GameManagerAndUI::InteractText);
  t.field("ScaleCrosshairWithPrecision", &GameManagerAndUI::ScaleCrosshairWithPrecision);
  t.field("HiddenWhenDriving", &GameManagerAndUI::HiddenWhenDriving);
  t.field("Crosshair", &GameManagerAndUI::Crosshair);
  t.field("Scope", &GameManagerAndUI::Scope);
  t.field("CrosshairSensibility", &GameManagerAndUI::CrosshairSensibility);
  t.field("DisplayWeaponInformation", &GameManagerAndUI::DisplayWeaponInformation);
  t.field("WeaponName", &GameManagerAndUI::WeaponName);
  t.field("BulletsCount", &GameManagerAndUI::BulletsCount);
  t.field("DisplayHeatlhBar", &GameManagerAndUI::DisplayHeatlhBar);
  t.field("HealthBar", &GameManagerAndUI::HealthBar);
  t.method("enable_mobile_panels_controll", &GameManagerAndUI::enable_mobile_panels_controll);
}

namespace {

// The drag area the camera reads on a phone (the input layer finds it by name).
constexpr std::string_view kTouchObject = "Touch";
// Panels start switching this long after creation (s, game time).
constexpr float kPanelControlDelay = 0.1f;

// Calls setActive only on a real change, so it can run every frame; a null object is ignored.
void show(engine::Object* o, bool shown) {
  if (o && o->activeSelf() != shown) o->setActive(shown);
}
// For a component handle the component's whole object is switched, not just the component.
template <class T>
void show(const engine::Handle<T>& h, bool shown) {
  if (T* t = h.get()) show(t->gameObject(), shown);
}
void show(const engine::Handle<engine::Object>& h, bool shown) { show(h.get(), shown); }

void setText(const engine::Handle<engine::ui::Text>& h, std::string_view text, engine::Color color) {
  engine::ui::Text* t = h.get();
  if (!t) return;
  // Compared first, so an unchanged line builds no new string each frame.
  if (t->text != text) t->text = std::string(text);
  t->color = color;
}

}  // namespace

const char* GameManagerAndUI::interactPrompt(bool to_pickup_weapon, bool to_enter_vehicle, bool mobile) {
  // Riding wins: a weapon lying by a car must not hide the way into it.
  if (to_enter_vehicle) return mobile ? kRidePromptTouch : kRidePrompt;
  if (to_pickup_weapon) return mobile ? kPickupPromptTouch : kPickupPrompt;
  return "";
}

void GameManagerAndUI::onCreate() {
  if (engine::ui::Image* c = Crosshair.get()) {
    CrosshairStartSize = c->gameObject()->localScale();
    CurrentSize = CrosshairStartSize.x;
  }
  if (!PlayerCharacter) PlayerCharacter = world().findObjectOfType<ThirdPersonController>();
  // The string is the name registered with t.method above; renaming one means renaming both.
  invoke("enable_mobile_panels_controll", kPanelControlDelay);

  // A phone (or --mobile) always plays by touch; scene data may ask for the
  // touch controls on a desktop too.
  IsMobile = IsMobile || world().app().mobile();
  engine::kits::thirdPersonInput(world()).setMobile(IsMobile);

  // "Touch" may start hidden: look below the interface for it too.
  engine::Object* touch = world().find(kTouchObject);
  if (!touch && All_UI) touch = All_UI->findDescendant(kTouchObject);
  if (!touch) touch = gameObject()->findDescendant(kTouchObject);
  if (touch) {
    MobileTouchfield = touch->getComponent<engine::kits::TouchField>();
    show(touch, IsMobile);
  }
}

void GameManagerAndUI::enable_mobile_panels_controll() { ControlMobilePanels = true; }

void GameManagerAndUI::update() {
  // The character may come later than the interface (a scene that spawns it).
  if (!PlayerCharacter) PlayerCharacter = world().findObjectOfType<ThirdPersonController>();
  ThirdPersonController* player = PlayerCharacter.get();
  const float dt = time().deltaTime;
  Weapon* weapon = player ? player->WeaponInUse.get() : nullptr;
  // True only with a weapon present, so the code guarded by it below may dereference weapon
  // freely.
  const bool armed = player && player->IsArmed && weapon;
  const bool aiming = player && player->IsAiming;
  const bool riding = player && player->IsDriving;
  const bool dead = player && player->IsDead;

  if (ScaleCrosshairWithPrecision) {
    if (engine::ui::Image* c = Crosshair.get()) {
      // Eases back to the rest size: at rest 1, size 1.5 and dt 0.02 the factor is 0.1, giving
      // 1.45. Only the x of the rest scale counts, as the result is applied to all three axes.
      CurrentSize = engine::lerpClamped(CurrentSize, CrosshairStartSize.x, 5.0f * dt);
      c->gameObject()->setLocalScale(engine::Vec3(CurrentSize));
      // The spread shows in the next frame's size.
      if (armed) CurrentSize += weapon->ShotErrorProbability * 3.0f * CrosshairSensibility;
    }
    // Every condition is needed: lowering the weapon, or a weapon without a picture, hides the
    // scope again in the same frame.
    const bool scope = armed && aiming && weapon->AimMode == WeaponAimMode::Scope && !weapon->ScopeTexture.empty();
    if (engine::ui::Image* s = Scope.get()) {
      if (scope) s->picture = weapon->ScopeTexture;
      show(s->gameObject(), scope);
    }
    // The crosshair goes while riding unless the rider aims, and with the
    // whole interface once the character is dead.
    if (dead && HiddenAllUiWhenDie) show(Crosshair, false);
    else if (HiddenWhenDriving) show(Crosshair, !riding || aiming);
  }

  if (DisplayWeaponInformation) {
    if (!weapon) {
      setText(WeaponName, "", kAmmoColor);
      setText(BulletsCount, "", kAmmoColor);
    } else {
      // One count above zero is enough: 0 loaded with 30 in total reads "0/30", and the no-ammo
      // text needs both to be used up.
      if (weapon->BulletsAmounts > 0 || weapon->TotalBullets > 0)
        setText(BulletsCount, std::to_string(weapon->BulletsAmounts) + "/" + std::to_string(weapon->TotalBullets),
                kAmmoColor);
      else
        setText(BulletsCount, kNoAmmo, kNoAmmoColor);
      setText(WeaponName, weapon->WeaponName, kAmmoColor);
    }
  }

  if (DisplayHeatlhBar && player) {
    if (engine::ui::Image* bar = HealthBar.get())
      bar->fill_amount = std::clamp(engine::lerpClamped(bar->fill_amount, player->Health / 100.0f, 10.0f * dt), 0.0f, 1.0f);
  }

  // On a desktop only the outer panel is switched off; the two button panels keep whatever state
  // they had.
  if (ControlMobilePanels) {
    show(MobileUIPanel, IsMobile);
    if (IsMobile) {
      show(MobileButtonsPanel, !riding);
      show(MobileButtonsDrivingPanel, riding);
    }
  }

  // Repeated every frame while dead, so an F2 press, handled just after, brings the interface back
  // for that frame only.
  if (dead && HiddenAllUiWhenDie) show(All_UI, false);
  if (HiddenUIWhenPressF2 && input().getKeyDown(engine::Key::F2))
    if (engine::Object* all = All_UI.get()) all->setActive(!all->activeSelf());

  if (ShowInteractText && InteractText) {
    const char* prompt = player ? interactPrompt(player->ToPickupWeapon, player->ToEnterVehicle, IsMobile) : "";
    // Passing the text's own colour back keeps the one set on the widget; an empty prompt clears
    // the line.
    setText(InteractText, prompt, InteractText->color);
  }
}

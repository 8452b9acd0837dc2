/*
 * Turns a press, from the screen or the enter-vehicle input, into one-shot request flags that
 * Buttons_Controller and the car's own controller act on. An input press goes through the
 * interface button where there is one, so the same handler and its lockout serve both.
 */
#include "vehicles/button_enter_exit.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/ui/button.h"
#include "state/game_names.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/player_enter_exit_controller.h"

ENGINE_REGISTER(Button_EnterExit) {
  t.field("button_active", &Button_EnterExit::button_active);
  t.method("Player_EnterExit", &Button_EnterExit::Player_EnterExit);
}

void Button_EnterExit::onCreate() { button_active = true; }
void Button_EnterExit::onEnable() { button_active = true; }
void Button_EnterExit::onStart() { button_active = true; }

bool Button_EnterExit::isMotorbikeButton() const { return object().name() == objname::kButtonEnterMoto; }

void Button_EnterExit::update() {
  if (!engine::kits::thirdPersonInput(world()).pressed(engine::kits::TpButton::EnterVehicle)) return;
  // One key, two buttons that may both show: the car's wins on foot.
  const bool mine = isMotorbikeButton()
                        ? Buttons_Controller::driving_moto || !Buttons_Controller::player_on_spot
                        : !Buttons_Controller::driving_moto;
  // On foot in a car's entry volume, driving_moto is false and player_on_spot is true: the car
  // button takes the key and the motorbike button leaves it.
  if (mine) pressFromKey();
}

void Button_EnterExit::pressFromKey() {
  if (auto* button = object().getComponent<engine::ui::Button>()) {
    // A button that is not interactable drops the key press; the direct call below is for objects
    // without one.
    if (!button->interactable()) return;
    button->pointerDown();
    button->pointerUp();
    return;
  }
  Player_EnterExit();
}

engine::Sequence Button_EnterExit::Lockout() {
  button_active = false;
  co_await engine::wait(kLockout);
  button_active = true;
}

void Button_EnterExit::Player_EnterExit() {
  if (!button_active) return;
  startSequence(Lockout(), "Lockout");
  if (isMotorbikeButton()) {
    if (Buttons_Controller::driving_moto)
      Buttons_Controller::exit_moto = true;
    else
      Buttons_Controller::enter_moto = true;
    return;
  }
  engine::Object* holder = world().find(objname::kButtonsController);
  auto* controller = holder ? holder->getComponent<Buttons_Controller>() : nullptr;
  // The flag changes 0.8 s into getting in and 0.65 s into getting out. The 1.2 s lockout outlasts
  // both, so the next press reads a settled value.
  if (Buttons_Controller::driving_car) {
    if (engine::Object* car = Buttons_Controller::car_player_is_driving.get())
      if (auto* car_controller = car->getComponent<Player_EnterExit_Controller>()) car_controller->exit_car = true;
    if (controller) controller->exit_car = true;
  } else if (controller) {
    // The car is not told here: Enter_Car passes the request on to the recorded car.
    controller->enter_car = true;
  }
}

#pragma once
// Button_EnterExit: on the two enter/exit buttons. Its handler
// Player_EnterExit turns a press into the requests of Buttons_Controller:
//
//   car button (any name but "Button_Enter_Moto"):
//     in a car:  exit_car on the recorded car's Player_EnterExit_Controller
//                and on the Buttons_Controller found by name
//     on foot:   enter_car on that Buttons_Controller
//   motorbike button ("Button_Enter_Moto"):
//     riding:    Buttons_Controller.exit_moto, else enter_moto
//
// After a press the button ignores presses for 1.2 s, longer than either car
// sequence; hiding and showing it again makes it take a press at once.
//
// Desktop and gamepad: the third-person input's enter-vehicle button (F,
// gamepad Y) presses the shown button: the car button unless the player rides
// the motorbike, the motorbike button when it rides or no car button shows.
#include "engine/core/behaviour.h"

class Button_EnterExit : public engine::Behaviour {
 public:
  // --- run-time state ---
  bool button_active = true;  // takes a press; false for 1.2 s after one

  static constexpr float kLockout = 1.2f;  // s

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void update() override;

  // The button's handler (bound in scene data to its on_click).
  void Player_EnterExit();

  bool isMotorbikeButton() const;

 private:
  engine::Sequence Lockout();
  // Presses the interface button on this object (so it looks pressed and its
  // handlers run), or calls the handler directly when there is none.
  void pressFromKey();
};

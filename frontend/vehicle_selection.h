#pragma once
// Vehicle_Selection: the showroom's arrows, next and back buttons. The
// showroom always opens on vehicle 1; the arrows step through the vehicles of
// the scene's Player_Vehicle_Creator and save the choice.
#include "engine/core/behaviour.h"

class Vehicle_Selection : public engine::Behaviour {
 public:
  void onCreate() override;

  // --- button handlers ---
  void Button_Right();
  void Button_Left();
  void Button_Next();
  void Button_Back();
};

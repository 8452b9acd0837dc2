#pragma once
// Enter_Trigger_Car: the entry volume beside a car's driver door, a direct
// child of the object with the car's Player_EnterExit_Controller.
//
// When the character ("Player") walks in: Buttons_Controller.player_on_spot
// (the enter button shows), car_player_is_driving = the volume's parent, and
// the car's top object is named "Car_Driving". When it walks out:
// player_on_spot off and the car named "Car_Idle" again; the car stays
// recorded. The character being hidden in the seat is no walking out, so the
// same button gets the player out again.
//
// The volume or its car deactivated or destroyed with the character in it
// (an explosion, a car swapped or removed) brings no leave event: then the
// volume clears player_on_spot itself, when its car is the one recorded, so
// the button hides and nobody gets into a wreck.
#include "engine/core/behaviour.h"

class Enter_Trigger_Car : public engine::Behaviour {
 public:
  void onTriggerEnter(const engine::TriggerContact& contact) override;
  void onTriggerExit(const engine::TriggerContact& contact) override;
  void onDisable() override;

  bool playerInside() const { return player_inside_; }

 private:
  void nameCar(std::string_view name);
  bool player_inside_ = false;  // between the character's enter and leave events
};

#pragma once
// Buttons_Controller: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Buttons_Controller : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(Buttons_Controller, bool, driving_car, false);                  // the player sits in a car
  ENGINE_SHARED(Buttons_Controller, bool, driving_moto, false);                 // the player rides a motorbike
  ENGINE_SHARED(Buttons_Controller, engine::ObjectRef, car_player_is_driving);  // car whose entry volume the player last walked into
  ENGINE_SHARED(Buttons_Controller, bool, player_on_spot, false);               // the player stands in a car's entry volume
  ENGINE_SHARED(Buttons_Controller, bool, enter_moto, false);                   // one-shot request to mount the motorbike
  ENGINE_SHARED(Buttons_Controller, bool, exit_moto, false);                    // one-shot request to leave the motorbike
};

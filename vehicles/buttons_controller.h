#pragma once
// Buttons_Controller: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Buttons_Controller : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool driving_car{false};                               // the player sits in a car
  static inline bool driving_moto{false};                              // the player rides a motorbike
  static inline engine::ObjectRef car_player_is_driving{};             // car whose entry volume the player last walked into
  static inline bool player_on_spot{false};                            // the player stands in a car's entry volume
  static inline bool enter_moto{false};                                // one-shot request to mount the motorbike
  static inline bool exit_moto{false};                                 // one-shot request to leave the motorbike
};

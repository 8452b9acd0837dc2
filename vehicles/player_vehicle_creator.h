#pragma once
// Player_Vehicle_Creator: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Player_Vehicle_Creator : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline int vehicle_selected{1};              // 1-based position in the vehicle template list
  static inline int vehicle_active{0};                // position shown or spawned; 0 none
  static inline int number_of_vehicles{1};            // length of the vehicle template list
};

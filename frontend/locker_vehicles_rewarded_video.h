#pragma once
// Locker_Vehicles_RewardedVIdeo: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Locker_Vehicles_RewardedVIdeo : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool locked_enabled{false};        // the saved vehicle number is in this locker's lockable set
  static inline bool locked{true};                 // the saved vehicle is lockable and not unlocked
};

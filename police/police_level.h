#pragma once
// Police_Level: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Police_Level : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline int police_level{0};                    // wanted level, 0..5 stars
  static inline int police_officer_kills{0};            // officers killed in this city run
  static inline bool shots_fired{false};                // the player has fired since the city run began
};

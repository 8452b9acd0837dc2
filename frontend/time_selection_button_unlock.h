#pragma once
// TimeSelection_Button_Unlock: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class TimeSelection_Button_Unlock : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool city_2_selected{false};        // a rewarded video was requested for the night city
  static inline bool city_2_unlocked{false};        // night city unlocked for the rest of the process (never saved)
};

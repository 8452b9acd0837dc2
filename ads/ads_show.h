#pragma once
// Ads_Show: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Ads_Show : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline int counter{0};            // Ads_Show behaviours that became active in the process
};

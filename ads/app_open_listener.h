#pragma once
// AppOpen_Listener: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class AppOpen_Listener : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline bool counter_started{false};        // one-shot request: a full-screen advertisement was just shown
};

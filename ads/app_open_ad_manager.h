#pragma once
// AppOpenAdManager: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class AppOpenAdManager : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline engine::ObjectRef instance{};             // the single app-open advertisement manager, made on first use
};

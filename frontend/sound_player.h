#pragma once
// Sound_Player: its shared state (class-level fields read and written across
// subsystems). The behaviour's own scene-data fields and steps live with it.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class Sound_Player : public engine::Behaviour {
 public:
  // --- shared state ---
  static inline std::string audio{"idle"};       // one-slot request: "click", "cash", or "idle"
  static inline bool started{false};             // a first Sound_Player exists
};

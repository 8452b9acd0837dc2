#pragma once
// Boot: keeps its object for the whole process, optionally erases the saved
// preferences, scales the screen resolution to 70 %, reads the control
// settings into the shared state and opens the main menu 3 s after start.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/shared_field.h"

class Controller : public engine::Behaviour {
 public:
  bool reset = false;  // erase every saved preference at boot

  static constexpr float kResolutionScale = 0.7f;
  static constexpr float kMainMenuDelay = 3.0f;  // s

  // --- shared state ---
  ENGINE_SHARED(Controller, int, time_selected, 1);     // chosen city: 1 day, 2 night
  ENGINE_SHARED(Controller, int, control, 0);           // driving scheme: 0 on-screen buttons, 1 tilt
  ENGINE_SHARED(Controller, float, sensibility, 1.0f);  // steering sensitivity (settings slider)
  ENGINE_SHARED(Controller, int, language, 1);          // 0 Portuguese system language, 1 any other

  void onStart() override;

 private:
  engine::Sequence Boot();
};

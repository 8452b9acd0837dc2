#pragma once
// TimeSelection_Button_Unlock: the night city's unlock button, laid over the
// night button so the night city cannot be chosen while it exists. Pressing
// it asks the ad manager for a rewarded video; once a reward has unlocked the
// night city (for the rest of the process, never saved) the button removes
// itself, also on every later visit to the screen.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class TimeSelection_Button_Unlock : public engine::Behaviour {
 public:
  // --- shared state ---
  ENGINE_SHARED(TimeSelection_Button_Unlock, bool, city_2_selected, false);  // a rewarded video was requested for the night city
  ENGINE_SHARED(TimeSelection_Button_Unlock, bool, city_2_unlocked, false);  // night city unlocked for the rest of the process (never saved)

  void update() override;
  void Button_Pressed();
};

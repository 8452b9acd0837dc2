#pragma once
// Button_Unlock: the showroom's lock display for vehicles 1 to 10. While the
// shown vehicle (Player_Vehicle_Creator.vehicle_selected) is locked it hides
// the next button and shows the unlock button, which asks the ad manager for
// a rewarded video. Unlocks last for one run of the application: the first
// Button_Unlock of each process locks vehicles 2 to 10 again.
//
// Put it on an object that stays active (not on either button): its check
// is a timed sequence, which stops with its object.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/shared_field.h"

class Button_Unlock : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef button_next;  // the showroom's next button
  engine::ObjectRef button;       // the unlock (rewarded video) button

  static constexpr float kCheckInterval = 0.1f;  // s
  static constexpr int kFirstVehicle = 1;
  static constexpr int kLastVehicle = 10;

  // --- shared state ---
  ENGINE_SHARED(Button_Unlock, bool, first_open, true);  // true until the first Button_Unlock of the process is created

  void onCreate() override;
  void Button_Pressed();

  // One pass of the check (the timed sequence runs it every 0.1 s).
  void refresh();

 private:
  engine::Sequence Check_Lock();
};

#pragma once
// Locker_Vehicles_RewardedVIdeo: the showroom's second lock display. It works
// on the vehicle number saved in "vehicle_selected" (the last arrow choice,
// possibly from an earlier run) and its own set of lockable vehicles, and
// shows its unlock button while that vehicle is locked.
//
// Put it on an object that stays active (not on its button): its check is a
// timed sequence, which stops with its object.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"
#include "engine/core/shared_field.h"

class Locker_Vehicles_RewardedVIdeo : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef _button;         // its unlock (rewarded video) button
  std::string vehicle_selected = "1";  // decimal text of the last saved vehicle number

  static constexpr float kCheckInterval = 0.1f;  // s

  // --- shared state ---
  ENGINE_SHARED(Locker_Vehicles_RewardedVIdeo, bool, locked_enabled, false);  // the saved vehicle number is in this locker's lockable set
  ENGINE_SHARED(Locker_Vehicles_RewardedVIdeo, bool, locked, true);           // the saved vehicle is lockable and not unlocked

  // Vehicles 2, 3, 4, 6, 7, 8, 9, 12 and 15 to 30.
  static bool lockable(int vehicle);

  void onEnable() override;
  void Unlock();

  // One pass of the check (the timed sequence runs it every 0.1 s).
  void refresh();

 private:
  engine::Sequence Check_Lock();
  engine::SequenceId check_ = 0;
};

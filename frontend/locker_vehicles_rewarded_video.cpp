/*
 * Polls the saved vehicle number and derives from it both the shared lock flags and the visibility
 * of the unlock button. Enabling starts the polling sequence; Unlock only requests a video, and
 * the button disappears once a later pass reads 1 for that vehicle.
 */
#include "frontend/locker_vehicles_rewarded_video.h"

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/ads_request.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"
#include "state/pref_keys.h"

ENGINE_REGISTER(Locker_Vehicles_RewardedVIdeo) {
  t.field("_button", &Locker_Vehicles_RewardedVIdeo::_button);
  t.field("vehicle_selected", &Locker_Vehicles_RewardedVIdeo::vehicle_selected);
  t.method("Unlock", &Locker_Vehicles_RewardedVIdeo::Unlock);
}

bool Locker_Vehicles_RewardedVIdeo::lockable(int vehicle) {
  switch (vehicle) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 12:
      return true;
    default:
      return vehicle >= 15 && vehicle <= 30;
  }
}

void Locker_Vehicles_RewardedVIdeo::onEnable() {
  // Runs at creation and at every later activation; deactivation has stopped
  // the previous check, a mere disable has not.
  locked = true;
  if (check_ != 0) stopSequence(check_);
  check_ = startSequence(Check_Lock(), "Check_Lock");
}

engine::Sequence Locker_Vehicles_RewardedVIdeo::Check_Lock() {
  for (;;) {
    // Checking before the wait avoids leaving the button stale for the first 0.1 s.
    refresh();
    co_await engine::wait(kCheckInterval);
  }
}

void Locker_Vehicles_RewardedVIdeo::refresh() {
  const int n = prefs().getInt(prefkey::kVehicleSelected);
  vehicle_selected = std::to_string(n);
  locked_enabled = lockable(n);
  engine::Object* button = _button.get();
  if (locked_enabled) {
    // The key is the prefix plus the decimal number, so vehicle 12 reads the prefix followed by
    // "12". A value other than 0 or 1 leaves the locked flag as it was.
    const int unlocked = prefs().getInt(std::string(prefkey::kLockerVehiclePrefix) + vehicle_selected);
    if (unlocked == 0) locked = true;
    if (unlocked == 1) locked = false;
    if (button) button->setActive(locked);
  } else {
    // Vehicle 5, for example, is outside the set, so it hides the button whatever its saved lock
    // says.
    if (button) button->setActive(false);
    locked = false;
  }
}

void Locker_Vehicles_RewardedVIdeo::Unlock() {
  Sound_Player::audio = sound::kClick;
  frontend::askAds(world(), msg::kShowVideo);
}

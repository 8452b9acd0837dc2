/*
 * Keeps the showroom's next and unlock buttons opposite to each other by polling. Creation resets
 * the saved locks once per process and starts an endless sequence that calls refresh. A press only
 * requests the video; an unlock shows up here when the vehicle's saved value becomes 1.
 */
#include "frontend/button_unlock.h"

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/ads_request.h"
#include "state/game_names.h"
#include "state/pref_keys.h"
#include "vehicles/player_vehicle_creator.h"

ENGINE_REGISTER(Button_Unlock) {
  t.field("button_next", &Button_Unlock::button_next);
  t.field("button", &Button_Unlock::button);
  t.method("Button_Pressed", &Button_Unlock::Button_Pressed);
}

void Button_Unlock::onCreate() {
  if (first_open) {
    first_open = false;
    // Vehicle 1 is set to 0 too, which is harmless because refresh shows the next button for it
    // anyway.
    for (int v = kFirstVehicle; v <= kLastVehicle; ++v) prefs().setInt(prefkey::lockerVehicle(v), 0);
  }
  startSequence(Check_Lock(), "Check_Lock");
}

engine::Sequence Button_Unlock::Check_Lock() {
  for (;;) {
    co_await engine::wait(kCheckInterval);
    refresh();
  }
}

void Button_Unlock::refresh() {
  engine::Object* next = button_next.get();
  if (!next) return;
  const int v = Player_Vehicle_Creator::vehicle_selected;
  if (v >= kFirstVehicle && v <= kLastVehicle) {
    // Vehicle 1 is always available; other values of the key change nothing.
    const int unlocked = prefs().getInt(prefkey::lockerVehicle(v));
    if (unlocked == 0) next->setActive(v == 1);
    if (unlocked == 1) next->setActive(true);
  }
  // Runs for out-of-range vehicles too, mirroring whatever state the next button already has.
  if (engine::Object* unlock = button.get()) unlock->setActive(!next->activeSelf());
}

void Button_Unlock::Button_Pressed() { frontend::askAds(world(), msg::kShowVideo); }

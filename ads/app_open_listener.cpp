/*
 * Drives the ad manager on its own object by named messages, without a pointer to it. Other code
 * sets the shared counter_started; update() turns it into a timed block that holds can_show_ads
 * false.
 */
#include "ads/app_open_listener.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(AppOpen_Listener) { t.field("can_show_ads", &AppOpen_Listener::can_show_ads); }

void AppOpen_Listener::onStart() {
  world().dontDestroyOnLoad(gameObject());
  can_show_ads = true;
  object().sendMessage(msg::kLoadAd);
  startSequence(First_Show(), "First_Show");
}

engine::Sequence AppOpen_Listener::First_Show() {
  // Usually too early for the first load: then nothing shows.
  co_await engine::wait(kFirstShowDelay);
  object().sendMessage(msg::kShowAdIfAvailable);
}

void AppOpen_Listener::onApplicationPause(bool paused) {
  // Only this path checks the gate; First_Show sends its message regardless.
  if (paused || !can_show_ads) return;
  object().sendMessage(msg::kShowAdIfAvailable);
}

void AppOpen_Listener::update() {
  if (!counter_started) return;
  // Cleared before the block starts, so one request starts one block and not one per frame.
  counter_started = false;
  startSequence(Block_App_Open(), "Block_App_Open");
}

engine::Sequence AppOpen_Listener::Block_App_Open() {
  can_show_ads = false;
  co_await engine::wait(kBlockSeconds);
  can_show_ads = true;
}

#include "frontend/gameplay_controller.h"

#include "damage/life_bar.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(GamePlay_Controller) {
  t.field("interstitial_background", &GamePlay_Controller::interstitial_background);
}

void GamePlay_Controller::onCreate() {
  world().instantiate(interstitial_background);
  if (engine::Object* ads = world().find(objname::kAds))
    ads->sendMessage(msg::kInterstitialShow, {}, engine::MessageMode::Optional);
  shots_fired = false;
  shots_fired_alert = false;
  // A run left dead through the pause menu would otherwise open on the
  // busted message: every city starts at full life.
  LifeBar::life = 100.0f;
}

void GamePlay_Controller::update() {
  // Releasing X does not restore the time scale; the pause panel's close does.
  if (input().getKey(engine::Key::X)) world().time().timeScale = 0.0f;
  if (shots_fired) {
    shots_fired = false;
    // One sequence per bullet: each clears the alert 1 s after its own bullet,
    // so under fire the alert may drop briefly and the next bullet raises it.
    startSequence(Shots_Fired(), "Shots_Fired");
  }
}

engine::Sequence GamePlay_Controller::Shots_Fired() {
  shots_fired_alert = true;
  co_await engine::wait(kAlertSeconds);
  shots_fired_alert = false;
}

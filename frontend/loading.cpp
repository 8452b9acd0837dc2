/*
 * Moves the game from a loader scene to its target. Loading and Loading_Restart request a banner,
 * wait in a sequence, then turn the shared city choice into a scene name through their own
 * cityFor; an empty name means no load. Loading_Ads_Show only sends its request and loads nothing.
 */
#include "frontend/loading.h"

#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/controller.h"
#include "frontend/music_player.h"
#include "frontend/scene_names.h"
#include "state/game_names.h"

ENGINE_REGISTER(Loading) {
  t.field("loading_levels", &Loading::loading_levels);
  t.field("loading_mainmenu", &Loading::loading_mainmenu);
}
ENGINE_REGISTER(Loading_Restart) {}
ENGINE_REGISTER(Loading_Ads_Show) {}

namespace {

// The receiver on "Ads" is optional: without an ad manager loading goes on.
void askAds(engine::World& world, std::string_view message) {
  if (engine::Object* ads = world.find(objname::kAds))
    ads->sendMessage(message, {}, engine::MessageMode::Optional);
}

}  // namespace

std::string_view Loading::cityFor(int time_selected) {
  if (time_selected == 0 || time_selected == 1) return scene::kCity1;
  if (time_selected == 2) return scene::kCity2;
  return {};
}

void Loading::onCreate() {
  askAds(world(), msg::kBannerShow);
  // Only raises the shared switch; MusicPlayer does the fade in its own update.
  MusicPlayer::can_play_music = true;
}

void Loading::onStart() { startSequence(Load(), "Load"); }

engine::Sequence Loading::Load() {
  co_await engine::wait(kDelay);
  // The two flags are tested independently, so with both set both loads are requested, the main
  // menu first.
  if (loading_mainmenu) world().loadSceneAsync(std::string(scene::kMainMenu));
  if (loading_levels) {
    // Any other value leaves the loader open with nothing loaded.
    const std::string_view city = cityFor(Controller::time_selected);
    if (!city.empty()) world().loadSceneAsync(std::string(city));
  }
}

// Unlike Loading::cityFor, large values still give a city: -1 gives none, 1 gives the day city,
// and 2 or 7 the night city.
std::string_view Loading_Restart::cityFor(int time_selected) {
  if (time_selected < 0) return {};
  return time_selected <= 1 ? scene::kCityDay : scene::kCityNight;
}

void Loading_Restart::onStart() {
  askAds(world(), msg::kBannerShow);
  startSequence(Restart(), "Restart");
}

engine::Sequence Loading_Restart::Restart() {
  // The two waits run one after the other, 1.2 s in total.
  co_await engine::wait(1.0f);
  co_await engine::wait(0.2f);
  const std::string_view city = cityFor(Controller::time_selected);
  if (!city.empty()) world().loadScene(std::string(city));
}

void Loading_Ads_Show::onStart() { askAds(world(), msg::kInterstitialShow); }

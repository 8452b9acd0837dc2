/*
 * Connects the settings panel to the shared control and music state. Creation copies the shared
 * sensitivity into the slider; from then on update copies the slider back, saves the control
 * settings and redraws the ticks from shared state. The button handlers change that state and
 * leave the ticks to the next update. Closing the panel or leaving for the main menu restarts game
 * time.
 */
#include "frontend/settings_controller.h"

#include <string>

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/slider.h"
#include "frontend/controller.h"
#include "frontend/music_player.h"
#include "frontend/scene_names.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"
#include "state/pref_keys.h"

ENGINE_REGISTER(Settings_Controller) {
  t.field("pause", &Settings_Controller::pause);
  t.field("sensibility_slider", &Settings_Controller::sensibility_slider);
  t.field("ticker_music", &Settings_Controller::ticker_music);
  t.field("ticker_button", &Settings_Controller::ticker_button);
  t.field("ticker_tilt", &Settings_Controller::ticker_tilt);
  t.method("Controls_Buttons", &Settings_Controller::Controls_Buttons);
  t.method("Controls_Tilt", &Settings_Controller::Controls_Tilt);
  t.method("Button_Music", &Settings_Controller::Button_Music);
  t.method("PrivacyPolicy", &Settings_Controller::PrivacyPolicy);
  t.method("Continue", &Settings_Controller::Continue);
  t.method("Close", &Settings_Controller::Close);
  t.method("MainMenu", &Settings_Controller::MainMenu);
}

namespace {

engine::ui::Slider* sliderOf(const engine::ObjectRef& ref) {
  engine::Object* o = ref.get();
  return o ? o->getComponent<engine::ui::Slider>() : nullptr;
}

// Unset references are skipped, so a panel may lack some of the ticks.
void show(const engine::ObjectRef& ref, bool shown) {
  if (engine::Object* o = ref.get()) o->setActive(shown);
}

}  // namespace

// The slider must hold the shared value before the first update, which copies the slider back and
// would otherwise overwrite the player's sensitivity with the slider's initial position.
void Settings_Controller::onCreate() {
  if (engine::ui::Slider* slider = sliderOf(sensibility_slider))
    slider->setValueWithoutNotify(Controller::sensibility);
}

void Settings_Controller::onStart() {
  // Game time stops; the panel's own steps still run at time scale 0.
  if (pause) world().time().timeScale = 0.0f;
}

void Settings_Controller::update() {
  if (engine::ui::Slider* slider = sliderOf(sensibility_slider))
    Controller::sensibility = slider->value;
  // Both values are written every frame while the panel exists, so a slider move needs no handler
  // of its own to be saved.
  prefs().setInt(prefkey::kControl, Controller::control);
  prefs().setFloat(prefkey::kSensibility, Controller::sensibility);

  if (MusicPlayer::music == 0) show(ticker_music, true);
  if (MusicPlayer::music == 1) show(ticker_music, false);

  // The ticks follow the shared scheme rather than the presses, so exactly one is shown for 0 or
  // 1; another value leaves both as they are.
  if (Controller::control == 0) {
    show(ticker_button, true);
    show(ticker_tilt, false);
  } else if (Controller::control == 1) {
    show(ticker_button, false);
    show(ticker_tilt, true);
  }
}

void Settings_Controller::Controls_Buttons() {
  Sound_Player::audio = sound::kClick;
  Controller::control = 0;
  prefs().setInt(prefkey::kControl, Controller::control);
}

void Settings_Controller::Controls_Tilt() {
  Sound_Player::audio = sound::kClick;
  Controller::control = 1;
  prefs().setInt(prefkey::kControl, Controller::control);
}

void Settings_Controller::Button_Music() {
  Sound_Player::audio = sound::kClick;
  // Swaps 0 and 1, and any other value becomes 0. MusicPlayer sees the change in its own update
  // and starts or stops the source.
  MusicPlayer::music = MusicPlayer::music == 0 ? 1 : 0;
  prefs().setInt(prefkey::kMusic, MusicPlayer::music);
}

void Settings_Controller::PrivacyPolicy() { Sound_Player::audio = sound::kClick; }

void Settings_Controller::Continue() { closePanel(); }

void Settings_Controller::Close() { closePanel(); }

void Settings_Controller::closePanel() {
  // Set to 1 whether or not this panel stopped time, so an earlier time scale is not brought back.
  world().time().timeScale = 1.0f;
  Sound_Player::audio = sound::kClick;
  world().destroy(gameObject());
}

void Settings_Controller::MainMenu() {
  // Time must run again before leaving: MusicPlayer's fade advances by game time and would stand
  // still at scale 0.
  world().time().timeScale = 1.0f;
  Sound_Player::audio = sound::kClick;
  world().loadScene(std::string(scene::kLoadingMainMenu));
}

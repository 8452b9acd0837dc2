/*
 * Starting the menu turns on the shared music switch, and its two buttons request a click sound
 * before they change scene or open the panel.
 */
#include "frontend/main_menu.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/music_player.h"
#include "frontend/scene_names.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"

ENGINE_REGISTER(MainMenu) {
  t.field("settings", &MainMenu::settings);
  t.method("Button_Play", &MainMenu::Button_Play);
  t.method("Button_Settings", &MainMenu::Button_Settings);
}

void MainMenu::onStart() { MusicPlayer::can_play_music = true; }

void MainMenu::Button_Play() {
  Sound_Player::audio = sound::kClick;
  world().loadScene(std::string(scene::kVehicleSelection));
}

void MainMenu::Button_Settings() {
  Sound_Player::audio = sound::kClick;
  // The panel is recognised by object name, so the rename after instantiate is what lets the next
  // press find it.
  if (world().find(objname::kSettings)) return;
  if (engine::Object* panel = world().instantiate(settings))
    panel->setName(std::string(objname::kSettings));
}

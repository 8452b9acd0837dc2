/*
 * Keeps the city choice in the shared Controller::time_selected: the two buttons write 1 or 2
 * there, and update moves the selector frame to the matching button and stores the number in the
 * preferences. Next and Back just request a click and load a scene, so the choice travels through
 * that field and not through the scene call.
 */
#include "frontend/time_selection.h"

#include <string>

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/controller.h"
#include "frontend/scene_names.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"
#include "state/pref_keys.h"

ENGINE_REGISTER(TimeSelection) {
  t.method("Next", &TimeSelection::Next);
  t.method("Back", &TimeSelection::Back);
}

ENGINE_REGISTER(TimeSelection_Buttons) {
  t.field("selector", &TimeSelection_Buttons::selector);
  t.field("button_01", &TimeSelection_Buttons::button_01);
  t.field("button_02", &TimeSelection_Buttons::button_02);
  t.method("Button_01", &TimeSelection_Buttons::Button_01);
  t.method("Button_02", &TimeSelection_Buttons::Button_02);
}

void TimeSelection::Next() {
  Sound_Player::audio = sound::kClick;
  world().loadScene(std::string(scene::kLoading));
}

void TimeSelection::Back() {
  Sound_Player::audio = sound::kClick;
  world().loadScene(std::string(scene::kVehicleSelection));
}

// The screen always opens on the day city.
void TimeSelection_Buttons::onStart() { Controller::time_selected = 1; }

void TimeSelection_Buttons::Button_01() {
  Sound_Player::audio = sound::kClick;
  Controller::time_selected = 1;
}

void TimeSelection_Buttons::Button_02() {
  Sound_Player::audio = sound::kClick;
  Controller::time_selected = 2;
}

void TimeSelection_Buttons::update() {
  engine::Object* frame = selector.get();
  // Any number other than 1 or 2 gives null, and the frame then stays where it was.
  engine::Object* chosen = Controller::time_selected == 1   ? button_01.get()
                           : Controller::time_selected == 2 ? button_02.get()
                                                            : nullptr;
  if (frame && chosen) frame->setLocalPosition(chosen->localPosition());
  // Runs even when no button matched, so the stored number follows the shared field, including the
  // 1 set by onStart.
  prefs().setInt(prefkey::kTimeSelected, Controller::time_selected);
}

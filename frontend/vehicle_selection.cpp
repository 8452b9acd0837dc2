/*
 * The choice lives in the shared Player_Vehicle_Creator::vehicle_selected, not in this object. The
 * arrows move that number between 1 and number_of_vehicles and save it, while Next and Back
 * request a click and load a scene without saving.
 */
#include "frontend/vehicle_selection.h"

#include <string>

#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/scene_names.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"
#include "state/pref_keys.h"
#include "vehicles/player_vehicle_creator.h"

ENGINE_REGISTER(Vehicle_Selection) {
  t.method("Button_Right", &Vehicle_Selection::Button_Right);
  t.method("Button_Left", &Vehicle_Selection::Button_Left);
  t.method("Button_Next", &Vehicle_Selection::Button_Next);
  t.method("Button_Back", &Vehicle_Selection::Button_Back);
}

// Resets the shared number but not the saved preference, which this class writes only on an arrow
// press.
void Vehicle_Selection::onCreate() { Player_Vehicle_Creator::vehicle_selected = 1; }

void Vehicle_Selection::Button_Right() {
  Sound_Player::audio = sound::kClick;
  // There is no wrap-around: with 10 vehicles, a press at 10 leaves 10.
  if (Player_Vehicle_Creator::vehicle_selected < Player_Vehicle_Creator::number_of_vehicles)
    ++Player_Vehicle_Creator::vehicle_selected;
  // Saved also when the choice did not change (the last vehicle).
  prefs().setInt(prefkey::kVehicleSelected, Player_Vehicle_Creator::vehicle_selected);
}

void Vehicle_Selection::Button_Left() {
  Sound_Player::audio = sound::kClick;
  // Stops at 1, so a press there saves 1 again.
  if (Player_Vehicle_Creator::vehicle_selected > 1) --Player_Vehicle_Creator::vehicle_selected;
  prefs().setInt(prefkey::kVehicleSelected, Player_Vehicle_Creator::vehicle_selected);
}

void Vehicle_Selection::Button_Next() {
  Sound_Player::audio = sound::kClick;
  world().loadScene(std::string(scene::kTimeSelection));
}

void Vehicle_Selection::Button_Back() {
  Sound_Player::audio = sound::kClick;
  world().loadScene(std::string(scene::kMainMenu));
}

/*
 * Requests the click sound through a shared value, then destroys the whole hierarchy the button
 * sits in, button included.
 */
#include "frontend/button_close.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"

ENGINE_REGISTER(Button_Close) { t.method("Button_Pressed", &Button_Close::Button_Pressed); }

void Button_Close::Button_Pressed() {
  Sound_Player::audio = sound::kClick;
  world().destroy(gameObject()->root());
}

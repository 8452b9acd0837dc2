#include "frontend/button_pause.h"

#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"

ENGINE_REGISTER(Button_Pause) {
  t.field("pause", &Button_Pause::pause);
  t.method("Pause", &Button_Pause::Pause);
}

void Button_Pause::Pause() {
  Sound_Player::audio = sound::kClick;
  if (world().find(objname::kPause)) return;
  // The copy is complete and named before the call returns, so a second
  // press in the same frame already finds it.
  if (engine::Object* panel = world().instantiate(pause))
    panel->setName(std::string(objname::kPause));
}

#include "frontend/time_selection_button_unlock.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/ads_request.h"
#include "state/game_names.h"

ENGINE_REGISTER(TimeSelection_Button_Unlock) {
  t.method("Button_Pressed", &TimeSelection_Button_Unlock::Button_Pressed);
}

void TimeSelection_Button_Unlock::Button_Pressed() {
  city_2_selected = true;
  frontend::askAds(world(), msg::kShowVideo);
}

void TimeSelection_Button_Unlock::update() {
  if (!city_2_unlocked) return;
  // Hidden at once so it is not drawn in the frame it goes away.
  object().setActive(false);
  world().destroy(gameObject());
}

/*
 * Each creation raises a process-wide counter and branches on it: at 1 it creates the panel and
 * stops, from 2 on it creates the backdrop first and then requests the interstitial.
 */
#include "frontend/info.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(Info) {
  t.field("_info", &Info::_info);
  t.field("interstitial_background", &Info::interstitial_background);
}

void Info::onCreate() {
  showed_number = showed_number + 1;
  if (showed_number <= 1) {
    world().instantiate(_info);
    return;
  }
  world().instantiate(interstitial_background);
  if (engine::Object* ads = world().find(objname::kAds))
    ads->sendMessage(msg::kInterstitialShow, {}, engine::MessageMode::Optional);
}

#pragma once
// Requests to the ad manager on the scene object "Ads". Its receiver is
// optional: without an ad manager in the game (or with one that lacks the
// handler) nothing happens and play goes on.
#include <string_view>

#include "engine/core/message.h"
#include "engine/core/world.h"
#include "state/game_names.h"

namespace frontend {

inline void askAds(engine::World& world, std::string_view message) {
  if (engine::Object* ads = world.find(objname::kAds))
    ads->sendMessage(message, {}, engine::MessageMode::Optional);
}

}  // namespace frontend

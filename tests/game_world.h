#pragma once
// What tests that build a world on the game's own assets share: where the
// assets are, and the log as one text for a failure message.
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace testworld {

inline engine::WorldOptions gameAssets() {
  engine::WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

inline std::string logText() {
  std::string all;
  for (const engine::LogLine& l : engine::Log::lines()) all += l.text + "\n";
  return all;
}

}  // namespace testworld

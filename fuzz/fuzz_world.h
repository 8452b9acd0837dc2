#pragma once
// A headless world with every engine module installed and the game's
// behaviours registered (the fuzz programs link the whole game library), on
// assets served from memory. One per input, so a finding repeats alone.
#include <memory>

#include "engine/app/modules.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/headless_platform.h"
#include "fuzz/memory_assets.h"

namespace fuzz {

struct FuzzWorld {
  MemoryAssets assets = gameAssets();
  engine::HeadlessPlatform platform{{1280, 720}};
  std::unique_ptr<engine::World> world;

  FuzzWorld() {
    static bool quiet = (engine::Log::setEcho(false), true);
    (void)quiet;
    engine::WorldOptions options;
    options.assets_dir = "assets";
    options.file_system = &assets;
    world = std::make_unique<engine::World>(options);
    engine::installModules(*world, platform);
  }
  ~FuzzWorld() {
    world.reset();
    engine::Log::clear();
  }
};

}  // namespace fuzz

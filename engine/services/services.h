#pragma once
// The outside services of a world: Advertising (advertising.h) with the local
// test provider, AnalyticsService and AppPlatformService. Behaviours find them
// with world.system<engine::services::Advertising>() and so on; a world
// without them (most tests) has none, and the behaviours then do nothing.
//
// The app installs them at start-up (engine/app/modules.cpp, after the
// interface: the test advertisements are interface objects): settings from
// servicesConfigPath(), the test provider's clock Lockstep in runs meant to
// repeat under --seed (headless, or a window on fixed frame steps: the
// world's loads are deterministic) and RealTime in windowed play.
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/services/ad_provider.h"
#include "engine/services/service_worker.h"
#include "engine/services/services_config.h"

namespace engine {
class World;
}

namespace engine::services {

struct ServicesOptions {
  // Settings to use; nullopt: read from servicesConfigPath(world's assets).
  std::optional<ServicesConfig> config;
  // With deterministic loads in the world, decides ClockChoice::Auto.
  bool headless = true;
  // Another provider (a real SDK binding, or a test's); null: the test provider.
  std::unique_ptr<AdProvider> provider;
  // The analytics file; nullopt: <prefs folder>/<analytics.file>, or memory
  // only when the world keeps no preferences file.
  std::optional<std::filesystem::path> analytics_file;
};

ServiceClock clockFor(ClockChoice choice, bool headless);

// Adds the three services to the world (once; a second call changes nothing).
void installServices(World& world, ServicesOptions options = {});

}  // namespace engine::services

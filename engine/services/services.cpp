/*
 * Wires the outside services into a world. installServices settles the file system, the settings
 * and one clock, then adds advertising, analytics and the app platform in that order. The clock
 * goes to the test provider and the app platform; analytics gets none, as its worker runs in real
 * time.
 */
#include "engine/services/services.h"

#include "engine/core/file_system.h"
#include "engine/core/world.h"
#include "engine/services/advertising.h"
#include "engine/services/analytics_service.h"
#include "engine/services/app_platform_service.h"
#include "engine/services/test_ad_provider.h"

namespace engine::services {

ServiceClock clockFor(ClockChoice choice, bool headless) {
  switch (choice) {
    case ClockChoice::RealTime: return ServiceClock::RealTime;
    case ClockChoice::Lockstep: return ServiceClock::Lockstep;
    case ClockChoice::Auto: break;
  }
  return headless ? ServiceClock::Lockstep : ServiceClock::RealTime;
}

void installServices(World& world, ServicesOptions options) {
  // Advertising stands for all three: once it is there, nothing is added and the options go
  // unread.
  if (world.system<Advertising>()) return;
  FileSystem& fs = world.options().file_system ? *world.options().file_system : FileSystem::real();
  ServicesConfig config = options.config
                              ? *options.config
                              : loadServicesConfig(servicesConfigPath(world.options().assets_dir), fs);
  // Runs meant to repeat frame for frame follow the frame clock: headless
  // ones, and windowed ones on fixed frame steps (--frame-time), whose
  // world waits for its loads (WorldOptions::deterministic_loads).
  const bool repeatable = options.headless || world.options().deterministic_loads;
  // A window with deterministic loads passes true here, so Auto gives Lockstep.
  const ServiceClock clock = clockFor(config.clock, repeatable);

  std::unique_ptr<AdProvider> provider = std::move(options.provider);
  // A supplied provider gets neither this clock nor the seed.
  if (!provider)
    provider = std::make_unique<TestAdProvider>(config.test_provider, clock, world.options().seed);
  world.addSystem<Advertising>(world, std::move(provider), config.ad_units);

  // Stays empty, which keeps events in memory only, when neither the options nor a preferences
  // file gives a path.
  std::filesystem::path analytics_file;
  if (options.analytics_file)
    analytics_file = *options.analytics_file;
  else if (!world.options().prefs_file.empty())
    analytics_file = world.options().prefs_file.parent_path() / config.analytics.file;
  world.addSystem<AnalyticsService>(world, config.analytics, analytics_file, fs);
  world.addSystem<AppPlatformService>(world, config.app_platform, clock);
}

}  // namespace engine::services

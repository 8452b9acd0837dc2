/*
 * Answers a dependency check after a delay: the request waits on a worker thread, which then posts
 * the configured status to the world so the continuation runs on the game thread.
 */
#include "engine/services/app_platform_service.h"

#include "engine/core/world.h"

namespace engine::services {

AppPlatformService::AppPlatformService(World& world, AppPlatformSettings settings,
                                       ServiceClock clock)
    : world_(world),
      settings_(settings),
      worker_(std::make_unique<ServiceWorker>("app platform", clock)) {}

AppPlatformService::~AppPlatformService() { worker_->stop(); }

void AppPlatformService::checkAndFixDependenciesAsync(Continuation continuation) {
  ++checks_;
  World* world = &world_;
  // Copied on the game thread, so the worker's task never reads this object.
  const DependencyStatus status = settings_.dependency_status;
  worker_->schedule(settings_.check_seconds, [world, status, c = std::move(continuation)] {
    world->post([status, c] {
      if (c) c(status);
    });
  });
}

void AppPlatformService::beginFrame(World& world) { worker_->sync(world.time().unscaledTime); }

}  // namespace engine::services

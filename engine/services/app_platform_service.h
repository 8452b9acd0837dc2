#pragma once
// The app platform service: its one operation the game calls is the
// asynchronous check-and-fix of its dependencies (on a phone: the platform's
// support library is present and up to date). The check runs on the
// service's own thread for app_platform.check_seconds and answers the
// configured app_platform.dependency_status; the continuation runs on the
// game thread at the start of a later frame.
#include <functional>
#include <memory>

#include "engine/core/system.h"
#include "engine/services/service_worker.h"
#include "engine/services/services_config.h"

namespace engine {
class World;
}

namespace engine::services {

class AppPlatformService : public System {
 public:
  AppPlatformService(World& world, AppPlatformSettings settings, ServiceClock clock);
  ~AppPlatformService() override;  // a check still running is dropped

  using Continuation = std::function<void(DependencyStatus)>;
  void checkAndFixDependenciesAsync(Continuation continuation);
  int checksStarted() const { return checks_; }
  const AppPlatformSettings& settings() const { return settings_; }

  void beginFrame(World& world) override;

 private:
  World& world_;
  AppPlatformSettings settings_;
  std::unique_ptr<ServiceWorker> worker_;
  int checks_ = 0;
};

}  // namespace engine::services

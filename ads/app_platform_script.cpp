#include "ads/app_platform_script.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/services/app_platform_service.h"

namespace svc = engine::services;

ENGINE_REGISTER(AppPlatform_Script) {}

void AppPlatform_Script::onStart() { startSequence(Check_Dependencies(), "Check_Dependencies"); }

engine::Sequence AppPlatform_Script::Check_Dependencies() {
  co_await engine::wait(kStartDelay);
  auto* platform = world().system<svc::AppPlatformService>();
  if (!platform) co_return;
  // The continuation only writes to the log: it needs nothing of this
  // behaviour, which may be gone with its scene by then.
  platform->checkAndFixDependenciesAsync([](svc::DependencyStatus status) {
    if (status == svc::DependencyStatus::Available) return;
    engine::Log::error(std::string("Could not resolve all app platform dependencies: ") +
                       svc::dependencyStatusName(status) + " (" +
                       std::to_string(int(status)) + ")");
  });
}

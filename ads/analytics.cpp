#include "ads/analytics.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/services/analytics_service.h"

ENGINE_REGISTER(Analytics) {}

void Analytics::onCreate() {
  world().dontDestroyOnLoad(gameObject());
  if (world().app().platform() == "iOS") {
    // FIXME: the engine has no frame-rate target for the game to set yet
    // (engine::Application); iPhone builds would ask it for kIPhoneFrameRate
    // here. Other platforms keep the engine's default.
    engine::Log::warning("Analytics: this engine cannot set the 60 fps target of iPhone builds");
  }
}

void Analytics::onStart() { startSequence(Start_Analytics(), "Start_Analytics"); }

engine::Sequence Analytics::Start_Analytics() {
  co_await engine::wait(kStartDelay);
  if (auto* analytics = world().system<engine::services::AnalyticsService>())
    analytics->initialize();
}

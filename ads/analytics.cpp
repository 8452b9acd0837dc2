/*
 * Keeps its object across scene loads, sets the frame rate on iOS, and initializes the analytics
 * service from a delayed sequence.
 */
#include "ads/analytics.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/services/analytics_service.h"

ENGINE_REGISTER(Analytics) {}

void Analytics::onCreate() {
  world().dontDestroyOnLoad(gameObject());
  // Other platforms keep the engine's default frame rate.
  if (world().app().platform() == "iOS") world().app().setTargetFrameRate(kIPhoneFrameRate);
}

void Analytics::onStart() { startSequence(Start_Analytics(), "Start_Analytics"); }

engine::Sequence Analytics::Start_Analytics() {
  co_await engine::wait(kStartDelay);
  // A world without the service skips this silently, with no log line.
  if (auto* analytics = world().system<engine::services::AnalyticsService>())
    analytics->initialize();
}

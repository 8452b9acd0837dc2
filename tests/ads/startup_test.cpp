// Start-up of the analytics and app platform services 0.2 s after their
// behaviours are first active, and the error line of a failed dependency check.
#include "ads/analytics.h"
#include "ads/app_platform_script.h"
#include "engine/services/analytics_service.h"
#include "engine/services/app_platform_service.h"
#include "tests/ads/ads_fixture.h"

using namespace testing_ads;

namespace {

// The fixture is not used, as no ad provider is needed. Start-up is due at 0.2 s: after 11 frames
// (0.183 s) the service must still be idle, after 14 (0.233 s) it must be running.
TEST(ServicesStartUp, AnalyticsStartsAfterPointTwoSecondsAndKeepsItsObject) {
  state::resetSharedState();
  engine::Log::setEcho(false);
  engine::World world;
  svc::ServicesOptions o;
  o.config = svc::ServicesConfig{};
  svc::installServices(world, std::move(o));
  world.scenes().addScene("Boot", sceneOf({object("Analytics", {{{"type", "Analytics"}}})}));
  world.scenes().addScene("Empty", sceneOf({}));
  ASSERT_TRUE(world.loadSceneNow("Boot"));
  auto* analytics = world.system<svc::AnalyticsService>();
  for (int i = 0; i < 11; ++i) world.frame(1 / 60.0f);
  EXPECT_FALSE(analytics->initialized());
  for (int i = 0; i < 3; ++i) world.frame(1 / 60.0f);
  EXPECT_TRUE(analytics->initialized());
  ASSERT_FALSE(analytics->events().empty());
  // The session start has to be the first event on record, ahead of any scene event.
  EXPECT_EQ(analytics->events()[0]["event"], "session_start");
  world.loadScene("Empty");
  world.frame(1 / 60.0f);
  EXPECT_NE(world.find("Analytics"), nullptr);
  // The latest event names the new scene, so scene changes are still recorded after the object's
  // own scene has gone.
  EXPECT_EQ(analytics->events().back()["scene"], "Empty");
}

// The check starts 0.2 s after the behaviour is active and its answer takes a further 0.1 s.
// Changing the scene between the two proves that the error line does not depend on the object that
// asked.
TEST(ServicesStartUp, AFailedDependencyCheckWritesAnErrorWithTheStatus) {
  struct Case {
    svc::DependencyStatus status;
    const char* line;  // nullptr: no error
  };
  for (Case c : {Case{svc::DependencyStatus::Available, nullptr},
                 Case{svc::DependencyStatus::UnavailableMissing,
                      "Could not resolve all app platform dependencies: UnavailableMissing (3)"},
                 Case{svc::DependencyStatus::UnavailableUpdaterequired,
                      "Could not resolve all app platform dependencies: UnavailableUpdaterequired (5)"}}) {
    SCOPED_TRACE(int(c.status));
    engine::Log::setEcho(false);
    // The log is shared by all worlds, so an error line from the previous case would spoil the
    // count of zero.
    engine::Log::clear();
    engine::World world;
    svc::ServicesOptions o;
    o.config = svc::ServicesConfig{};
    o.config->app_platform.dependency_status = c.status;
    // Long enough for the answer to be still pending when the scene is changed below.
    o.config->app_platform.check_seconds = 0.1;
    svc::installServices(world, std::move(o));
    world.scenes().addScene("Boot", sceneOf({object("Platform", {{{"type", "AppPlatform_Script"}}})}));
    world.scenes().addScene("Empty", sceneOf({}));
    ASSERT_TRUE(world.loadSceneNow("Boot"));
    for (int i = 0; i < 11; ++i) world.frame(1 / 60.0f);
    EXPECT_EQ(world.system<svc::AppPlatformService>()->checksStarted(), 0);
    for (int i = 0; i < 3; ++i) world.frame(1 / 60.0f);
    EXPECT_EQ(world.system<svc::AppPlatformService>()->checksStarted(), 1);
    // The scene may be gone before the answer comes: the line is written anyway.
    world.loadScene("Empty");
    // 12 frames are 0.2 s, twice the time the check needs.
    for (int i = 0; i < 12; ++i) world.frame(1 / 60.0f);
    // An available status must log no error at all, so that case counts errors instead of
    // searching for a text.
    if (c.line)
      EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, c.line));
    else
      EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
  }
}

}  // namespace

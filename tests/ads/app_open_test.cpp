// App-open advertisements: the manager's load, show and reload with its log
// lines, the listener's first attempt and returns from the background with
// the 6 s gate after a full-screen request, and the shared manager of
// Ads_AppOpen without that gate.
#include "ads/ads.h"
#include "ads/app_open_ad_manager.h"
#include "ads/app_open_listener.h"
#include "tests/ads/ads_fixture.h"

using namespace testing_ads;

namespace {

// Puts the manager and its listener on one object, with Ads beside them to make the full-screen
// requests that close the listener's gate. The listener asks for a load at start, so a test body
// begins with one app-open request that is still waiting for its answer.
class AppOpenTest : public AdsFixture {
 protected:
  void restart() override {
    AdsFixture::restart();
    world->scenes().addScene(
        "Boot", sceneOf({object("Ads", {{{"type", "Ads"}, {"interstitial_background", "Cover"}}}),
                         object("AppOpen", {{{"type", "AppOpenAdManager"}},
                                            {{"type", "AppOpen_Listener"}}})}));
    ASSERT_TRUE(world->loadSceneNow("Boot"));
    frames(1);
    manager = world->find("AppOpen")->getComponent<AppOpenAdManager>();
    listener = world->find("AppOpen")->getComponent<AppOpen_Listener>();
    ASSERT_TRUE(manager && listener);
  }
  std::vector<svc::AdId> appOpenLoads() const { return loadIds(svc::AdFormat::AppOpen); }
  void complete(svc::AdId id) {
    fake->emit(svc::AdEventKind::Loaded, id);
    frames(1);
  }
  // Background and back, as a phone does around a call or the home button.
  void returnFromBackground() {
    // No frame is run between the two calls, so the time away adds nothing to the game time that
    // the gate counts.
    world->applicationPause(true);
    world->applicationPause(false);
  }
  AppOpenAdManager* manager = nullptr;
  AppOpen_Listener* listener = nullptr;
};

// The listener makes a single attempt at 0.2 s. An ad loaded at 0.1 s is ready for it; one loaded
// at 0.4 s comes too late and stays available but unshown, because the attempt is not repeated.
TEST_F(AppOpenTest, TheListenerLoadsAtOnceAndTriesOneShowAfterPointTwoSeconds) {
  struct Case {
    float load_done_at;  // s after start
    bool shown;
  };
  for (Case c : {Case{0.1f, true}, Case{0.4f, false}}) {
    SCOPED_TRACE(c.load_done_at);
    restart();
    ASSERT_EQ(appOpenLoads().size(), 1u);
    const svc::LoadRequest* load = fake->lastLoad(svc::AdFormat::AppOpen);
    EXPECT_EQ(load->unit_id, "u/open");
    EXPECT_EQ(load->orientation, svc::ScreenOrientation::LandscapeLeft);
    // restart() has already run one frame, so it is taken off: for 0.1 s, 5 more frames make 6.
    seconds(c.load_done_at - kFrame);
    complete(load->id);
    EXPECT_TRUE(manager->IsAdAvailable());
    seconds(0.5f);
    EXPECT_EQ(showsOf(load->id), c.shown ? 1 : 0);
    EXPECT_NE(world->find("AppOpen"), nullptr);
  }
}

// The two halves of the trip are checked apart: pausing must not show the ad, and resuming must.
TEST_F(AppOpenTest, AReturnFromTheBackgroundShowsTheLoadedAdGoingThereDoesNot) {
  seconds(0.5f);  // the first attempt came too early
  const svc::AdId id = appOpenLoads().at(0);
  complete(id);
  world->applicationPause(true);
  EXPECT_EQ(showsOf(id), 0);
  world->applicationPause(false);
  EXPECT_EQ(showsOf(id), 1);
}

// A full-screen request sets counter_started; the listener takes it over, clears it and holds back
// app-open ads for 6 s. The cases stand 0.1 s on either side of that limit, at 354 and 366 frames,
// for both kinds of request.
TEST_F(AppOpenTest, NoAppOpenAdWithinSixSecondsOfGameTimeAfterAFullScreenRequest) {
  struct Case {
    const char* request;
    float resume_after;  // s of game time
    bool shown;
  };
  for (const Case& c : {Case{"Interstitial_Show", 5.9f, false}, Case{"Interstitial_Show", 6.1f, true},
                        Case{"ShowVideo", 5.9f, false}, Case{"ShowVideo", 6.1f, true}}) {
    SCOPED_TRACE(std::string(c.request) + " " + std::to_string(c.resume_after));
    restart();
    // Lets the listener's first attempt at 0.2 s pass before the ad is loaded, so that a recorded
    // show can come just from the return below.
    seconds(0.5f);
    const svc::AdId id = appOpenLoads().at(0);
    complete(id);
    send("Ads", c.request);
    seconds(c.resume_after);
    returnFromBackground();
    EXPECT_EQ(showsOf(id), c.shown ? 1 : 0);
    EXPECT_FALSE(AppOpen_Listener::counter_started) << "consumed by the listener";
  }
}

// The second request comes at 4.0 s, inside the first block, and does not prolong it. The gate
// opens at 6 s; had the second request restarted the wait, it would stay shut until 10 s and the
// last return would show nothing.
TEST_F(AppOpenTest, OverlappingBlocksOpenTheGateSixSecondsAfterTheFirstRequest) {
  seconds(0.5f);
  const svc::AdId id = appOpenLoads().at(0);
  complete(id);
  send("Ads", "Interstitial_Show");
  seconds(4.0f);
  send("Ads", "ShowVideo");
  seconds(1.9f);  // 5.9 s after the first
  returnFromBackground();
  EXPECT_EQ(showsOf(id), 0);
  seconds(0.2f);  // 6.1 s after the first, 2.1 s after the second
  EXPECT_TRUE(listener->can_show_ads);
  returnFromBackground();
  EXPECT_EQ(showsOf(id), 1);
}

// The manager counts an ad as showing from the Presented event on, not from the moment it asks for
// the show. Until that event is delivered a second return passes the check and asks again, so two
// shows are recorded; after it the count stays at two.
TEST_F(AppOpenTest, TwoReturnsBeforeThePresentationIsReportedAskTheSameAdToShowTwice) {
  seconds(0.5f);
  const svc::AdId id = appOpenLoads().at(0);
  complete(id);
  returnFromBackground();
  returnFromBackground();
  EXPECT_EQ(showsOf(id), 2);
  fake->emit(svc::AdEventKind::Presented, id);
  frames(1);
  EXPECT_TRUE(manager->isShowingAd);
  returnFromBackground();
  EXPECT_EQ(showsOf(id), 2) << "once presented, no more";
}

// The order of completion decides, not the order of request. If the first request completes last,
// its ad replaces the one already held from the second request.
TEST_F(AppOpenTest, OfTwoLoadsInFlightTheOneCompletedLastStays) {
  struct Case {
    bool first_completes_last;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.first_completes_last);
    restart();
    // The listener's own request is still unanswered, so this puts a second one in flight.
    send("AppOpen", "LoadAd");
    const auto ids = appOpenLoads();
    ASSERT_EQ(ids.size(), 2u);
    const svc::AdId last = c.first_completes_last ? ids[0] : ids[1];
    const svc::AdId other = c.first_completes_last ? ids[1] : ids[0];
    complete(other);
    complete(last);
    ASSERT_TRUE(manager->IsAdAvailable());
    EXPECT_EQ(manager->ad->id(), last);
  }
}

// The held ad is replaced when a new load succeeds, not when it is requested, so a failed load
// leaves it available. The two requests counted at the end are the listener's and the one sent
// here; 5 s without a third show that there is no retry.
TEST_F(AppOpenTest, AFailedLoadIsLoggedKeepsTheAdAndIsNotRetried) {
  const svc::AdId held = appOpenLoads().at(0);
  complete(held);
  send("AppOpen", "LoadAd");
  fake->fail(svc::AdEventKind::FailedToLoad, appOpenLoads().at(1), svc::AdErrorCode::NoFill,
             "No fill.");
  frames(1);
  EXPECT_EQ(logLines("Failed to load the ad. (reason: No fill.)"), 1);
  ASSERT_TRUE(manager->IsAdAvailable());
  EXPECT_EQ(manager->ad->id(), held);
  seconds(5.0f);
  EXPECT_EQ(appOpenLoads().size(), 2u);
}

// Follows one ad from the show to the close. While it is on screen a further show request is
// ignored; closing it drops the ad, clears the showing flag and requests the next, which makes two
// loads with the listener's first.
TEST_F(AppOpenTest, ShownAdReportsItsLifeAndTheNextOneLoadsWhenClosed) {
  seconds(0.5f);
  const svc::AdId id = appOpenLoads().at(0);
  complete(id);
  returnFromBackground();
  fake->emit(svc::AdEventKind::Presented, id);
  fake->emit(svc::AdEventKind::Impression, id);
  fake->paid(id, "USD", 1250);
  frames(1);
  EXPECT_TRUE(manager->isShowingAd);
  EXPECT_EQ(logLines("Displayed app open ad"), 1);
  EXPECT_EQ(logLines("Recorded ad impression"), 1);
  EXPECT_EQ(logLines("Received paid event. (currency: USD, value: 1250"), 1);
  send("AppOpen", "ShowAdIfAvailable");
  EXPECT_EQ(showsOf(id), 1) << "not while one is on screen";

  fake->emit(svc::AdEventKind::Closed, id);
  frames(1);
  EXPECT_EQ(logLines("Closed app open ad"), 1);
  EXPECT_FALSE(manager->IsAdAvailable());
  EXPECT_FALSE(manager->isShowingAd);
  EXPECT_EQ(appOpenLoads().size(), 2u) << "the next one loads";
}

// Presented never arrives here, yet the manager must end in the same state as after a close: no ad
// held, not showing, and a new load requested. Without that it would keep an ad that cannot be
// shown.
TEST_F(AppOpenTest, AFailedPresentationIsLoggedDropsTheAdAndLoadsAnother) {
  seconds(0.5f);
  const svc::AdId id = appOpenLoads().at(0);
  complete(id);
  returnFromBackground();
  fake->fail(svc::AdEventKind::FailedToPresent, id, svc::AdErrorCode::AnotherAdShowing,
             "Another full-screen ad is already showing.");
  frames(1);
  EXPECT_EQ(logLines("Failed to present the ad (reason: Another full-screen ad is already showing.)"), 1);
  EXPECT_FALSE(manager->IsAdAvailable());
  EXPECT_FALSE(manager->isShowingAd);
  EXPECT_EQ(appOpenLoads().size(), 2u);
  send("AppOpen", "ShowAdIfAvailable");
  // Still the one refused show: the replacement has been requested but not reported as loaded.
  EXPECT_EQ(showsOf(id), 1) << "nothing to show until the next one has loaded";
}

// Starts from the plain fixture, because the AppOpenTest scene brings a manager of its own.
class SharedAppOpenTest : public AdsFixture {};

// Ads_AppOpen reaches its manager through the shared instance, which is empty until the scene
// runs. The manager lives on a persistent object of its own and not on Opener, and later calls to
// Instance() return the same one.
TEST_F(SharedAppOpenTest, AdsAppOpenUsesOneDetachedManagerWithoutTheGate) {
  world->scenes().addScene(
      "Boot", sceneOf({object("Ads", {{{"type", "Ads"}, {"interstitial_background", "Cover"}}}),
                       object("Opener", {{{"type", "Ads_AppOpen"}}})}));
  EXPECT_TRUE(AppOpenAdManager::instance.empty());
  ASSERT_TRUE(world->loadSceneNow("Boot"));
  frames(1);
  ASSERT_FALSE(AppOpenAdManager::instance.empty());
  engine::Object* holder = world->find(AppOpenAdManager::kInstanceObject);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(world->isPersistent(holder));
  AppOpenAdManager* shared = AppOpenAdManager::Instance(*world);
  EXPECT_EQ(shared, holder->getComponent<AppOpenAdManager>());
  EXPECT_EQ(AppOpenAdManager::Instance(*world), shared) << "made once, reused";
  EXPECT_EQ(world->find("Opener")->getComponent<AppOpenAdManager>(), nullptr);

  const svc::AdId id = loadIds(svc::AdFormat::AppOpen).at(0);
  fake->emit(svc::AdEventKind::Loaded, id);
  frames(1);
  // With the listener this request would block app-open ads for 6 s; here a return two frames
  // later must still show the ad.
  send("Ads", "Interstitial_Show");  // this path has no gate
  frames(2);
  world->applicationPause(true);
  world->applicationPause(false);
  EXPECT_EQ(showsOf(id), 1);
}

}  // namespace

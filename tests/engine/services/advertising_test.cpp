// The advertising service as the game sees it: notifications come off the
// game thread and are delivered on it at the next frame; ads keep their
// state; ads on screen are kept until closed.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/services/advertising.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"
#include "tests/engine/services/fake_ad_provider.h"

namespace svc = engine::services;
using testing_ads::FakeAdProvider;

namespace {

// Runs the advertising service against a fake provider. Tests trigger notifications through the
// fake, then call frame() to have them delivered, so state can be checked both before and after
// delivery.
class AdvertisingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    auto p = std::make_unique<FakeAdProvider>();
    // The raw pointer is taken before ownership moves into the options, as p is empty afterwards.
    // The tests use it to reach the provider the service now works with.
    fake = p.get();
    svc::ServicesOptions o;
    o.config = svc::ServicesConfig{};
    o.config->ad_units.interstitial = "unit/inter";
    o.provider = std::move(p);
    svc::installServices(world, std::move(o));
    ads = world.system<svc::Advertising>();
    ASSERT_NE(ads, nullptr);
  }
  void frame() { world.frame(1.0f / 60.0f); }

  // Declared before the two pointers that lead into it. They own nothing and are only good while
  // the world lives.
  engine::World world;
  FakeAdProvider* fake = nullptr;
  svc::Advertising* ads = nullptr;
};

// Checks the format and unit id passed to the provider, then that a notification changes state and
// calls handlers only once a frame runs.
TEST_F(AdvertisingTest, NotificationsRunOnTheGameThreadAtTheNextFrame) {
  auto inter = ads->createInterstitial(ads->units().interstitial);
  inter->load();
  ASSERT_EQ(fake->loads.size(), 1u);
  EXPECT_EQ(fake->loads[0].unit_id, "unit/inter");
  EXPECT_EQ(fake->loads[0].format, svc::AdFormat::Interstitial);
  EXPECT_EQ(inter->state(), svc::AdState::Loading);

  // A default thread id matches no running thread, so the last comparison also fails if the
  // handler was not called at all.
  std::thread::id handler_thread;
  inter->onLoaded.subscribe([&] { handler_thread = std::this_thread::get_id(); });
  fake->emit(svc::AdEventKind::Loaded, inter->id());
  EXPECT_FALSE(inter->isLoaded()) << "nothing changes before the next frame";
  frame();
  EXPECT_TRUE(inter->isLoaded());
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
}

// Follows one interstitial from loading to spent. Several notifications are queued before a single
// frame, and the recorded list shows that they are delivered in the order they were sent.
TEST_F(AdvertisingTest, FullScreenStatesFollowTheNotifications) {
  auto inter = ads->createInterstitial("u");
  inter->load();
  std::vector<std::string> seen;
  inter->onPresented += [&] { seen.push_back("presented"); };
  inter->onImpression += [&] { seen.push_back("impression"); };
  inter->onPaid += [&](const svc::AdValue& v) { seen.push_back("paid " + v.currency_code); };
  inter->onClosed += [&] { seen.push_back("closed"); };
  fake->emit(svc::AdEventKind::Loaded, inter->id());
  frame();
  inter->show();
  EXPECT_EQ(fake->shows, std::vector<svc::AdId>{inter->id()});
  fake->emit(svc::AdEventKind::Presented, inter->id());
  fake->emit(svc::AdEventKind::Impression, inter->id());
  // The currency given here comes back through onPaid, which makes the third entry "paid USD".
  fake->paid(inter->id(), "USD", 1250);
  frame();
  EXPECT_EQ(inter->state(), svc::AdState::Showing);
  fake->emit(svc::AdEventKind::Closed, inter->id());
  frame();
  // Closing uses the ad up: it does not return to loaded, so showing another needs a new ad.
  EXPECT_EQ(inter->state(), svc::AdState::Spent);
  EXPECT_FALSE(inter->isLoaded());
  EXPECT_EQ(seen, (std::vector<std::string>{"presented", "impression", "paid USD", "closed"}));
}

// Dropping the last handle after show() must not destroy the ad. The id is copied out so
// notifications can still be sent for it, and the closed handler, added through the lost handle,
// must still run.
TEST_F(AdvertisingTest, AnAdOnScreenOutlivesTheGamesHandleUntilClosed) {
  int closed = 0;
  svc::AdId id = 0;
  {
    auto inter = ads->createInterstitial("u");
    id = inter->id();
    inter->load();
    inter->onClosed += [&] { ++closed; };
    fake->emit(svc::AdEventKind::Loaded, id);
    frame();
    // The show request is what holds the ad from here on, even before the provider reports it as
    // presented.
    inter->show();
  }  // the game replaced it (a fresh one is requested after every show)
  EXPECT_TRUE(fake->destroys.empty()) << "kept while asked to show";
  fake->emit(svc::AdEventKind::Presented, id);
  frame();
  fake->emit(svc::AdEventKind::Closed, id);
  frame();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(fake->destroys, std::vector<svc::AdId>{id}) << "forgotten once closed";
  EXPECT_EQ(ads->liveAds(), 0u);
}

// The opposite case to an ad on screen: a pending load does not keep an ad alive. Leaving the
// block destroys it at the provider at once, and a Loaded notification arriving late finds no
// handler to call.
TEST_F(AdvertisingTest, ADroppedAdHearsNothingAndIsForgotten) {
  int loaded = 0;
  svc::AdId id = 0;
  {
    auto rewarded = ads->createRewarded("u");
    id = rewarded->id();
    rewarded->onLoaded += [&] { ++loaded; };
    rewarded->load();
  }
  EXPECT_EQ(fake->destroys, std::vector<svc::AdId>{id});
  fake->emit(svc::AdEventKind::Loaded, id);
  frame();
  EXPECT_EQ(loaded, 0);
}

// Each show request gets its own outcome. One is presented and the other refused, and the refusal
// must not release the ad while the first is still up.
TEST_F(AdvertisingTest, TwoShowsOfOneAdResolveSeparatelyAndKeepItWhileOnScreen) {
  int presented = 0, failed = 0, closed = 0;
  svc::AdId id = 0;
  {
    auto ad = ads->createInterstitial("u");
    id = ad->id();
    ad->load();
    ad->onPresented += [&] { ++presented; };
    ad->onFailedToPresent += [&](const svc::AdError& e) {
      ++failed;
      EXPECT_EQ(e.getMessage(), "The ad has already been shown.");
    };
    ad->onClosed += [&] { ++closed; };
    fake->emit(svc::AdEventKind::Loaded, id);
    frame();
    ad->show();
    // Requested again before the first show has been answered, so two requests are open when the
    // handle goes away.
    ad->show();
    EXPECT_EQ(ad->showRequests(), 2);
  }
  fake->emit(svc::AdEventKind::Presented, id);
  // Settles just one of the two requests. The presented one stays open until Closed arrives, and
  // only then is the ad destroyed.
  fake->fail(svc::AdEventKind::FailedToPresent, id, svc::AdErrorCode::AdAlreadyUsed,
             "The ad has already been shown.");
  frame();
  EXPECT_TRUE(fake->destroys.empty()) << "the first show is still on screen";
  fake->emit(svc::AdEventKind::Closed, id);
  frame();
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(fake->destroys.size(), 1u);
}

// Two loads of the same unit are told apart by ad id, so failing the first must leave the second
// waiting. Each completion receives either an ad or an error.
TEST_F(AdvertisingTest, AppOpenLoadsGiveTheAdOrTheErrorToTheirCompletion) {
  std::shared_ptr<svc::AppOpenAd> got;
  std::string error;
  int calls = 0;
  auto done = [&](std::shared_ptr<svc::AppOpenAd> ad, const svc::AdError* e) {
    ++calls;
    // Keeps a shared handle, so the ad is still there to inspect after the completion returns.
    got = ad;
    error = e ? e->getMessage() : "";
  };
  ads->loadAppOpen("open", svc::ScreenOrientation::LandscapeLeft, {}, done);
  ads->loadAppOpen("open", svc::ScreenOrientation::LandscapeLeft, {}, done);
  ASSERT_EQ(fake->loads.size(), 2u);
  EXPECT_EQ(fake->loads[0].orientation, svc::ScreenOrientation::LandscapeLeft);
  const svc::AdId first = fake->loads[0].id, second = fake->loads[1].id;
  fake->fail(svc::AdEventKind::FailedToLoad, first, svc::AdErrorCode::NoFill, "No fill.");
  frame();
  // One call, not two: the second request has had no notification yet.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(error, "No fill.");
  fake->emit(svc::AdEventKind::Loaded, second);
  frame();
  ASSERT_EQ(calls, 2);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->id(), second);
  EXPECT_TRUE(got->isLoaded());
  EXPECT_EQ(got->unitId(), "open");
}

// Checks that size and position reach the provider with the load request, and that showing and
// hiding take effect without a frame.
TEST_F(AdvertisingTest, BannersShowHideAndDestroy) {
  const auto size = svc::AdSize::landscapeAnchoredAdaptive(svc::AdSize::kFullWidth,
                                                           ads->screenHeightUnits());
  auto banner = ads->createBanner("b", size, svc::AdPosition::Top);
  banner->load();
  ASSERT_EQ(fake->loads.size(), 1u);
  EXPECT_EQ(fake->loads[0].size, size);
  EXPECT_EQ(fake->loads[0].position, svc::AdPosition::Top);
  banner->show();
  EXPECT_TRUE(banner->shown());
  banner->hide();
  EXPECT_FALSE(banner->shown());
  banner->destroy();
  banner->show();  // a destroyed banner stays gone
  // Two show() calls were made, but the one after destroy() does not reach the provider.
  EXPECT_EQ(fake->shows.size(), 1u);
  EXPECT_EQ(fake->hides.size(), 1u);
  EXPECT_EQ(fake->destroys, std::vector<svc::AdId>{banner->id()});
  // Releasing the handle of a banner already destroyed must not ask the provider to destroy it
  // again.
  banner.reset();
  EXPECT_EQ(fake->destroys.size(), 1u) << "destroyed once";
}

// The interface keeps the band of a banner on screen out of its layout: the
// band appears once the banner is both shown and loaded, on its own edge, as
// high as the banner, and goes when it is hidden, destroyed or dropped.
TEST_F(AdvertisingTest, ABannerOnScreenReservesItsEdgeBandOfTheInterface) {
  engine::ui::UiSystem& ui = engine::installUi(world);
  using engine::ui::Insets;
  struct Case {
    svc::AdPosition position;
    // The third value is the top edge and the fourth the bottom, as the cases below show.
    Insets band;  // interface units, while on screen
  };
  const Case cases[] = {
      {svc::AdPosition::Top, {0, 0, 90, 0}},      {svc::AdPosition::TopRight, {0, 0, 90, 0}},
      {svc::AdPosition::Bottom, {0, 0, 0, 90}},   {svc::AdPosition::BottomLeft, {0, 0, 0, 90}},
      // The middle of the screen cannot be kept clear: a centred banner is
      // moved to the bottom edge and reserves that band.
      {svc::AdPosition::Center, {0, 0, 0, 90}},
  };
  // Each pass ends with both banners gone and no band reserved, so the next position starts from
  // empty insets.
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.position));
    auto banner = ads->createBanner("b", svc::AdSize{svc::AdSize::kFullWidth, 90}, k.position);
    if (k.position == svc::AdPosition::Center) {
      EXPECT_EQ(banner->position(), svc::AdPosition::Bottom);
    }
    banner->load();
    banner->show();
    frame();
    EXPECT_EQ(ui.reservedInsets(), Insets{}) << "shown, not loaded yet: nothing on screen";
    fake->emit(svc::AdEventKind::Loaded, banner->id());
    frame();
    EXPECT_EQ(ui.reservedInsets(), k.band);
    // No frame runs between these calls and their checks: hiding, showing again and destroying
    // update the insets immediately, while provider notifications wait for a frame.
    banner->hide();
    EXPECT_EQ(ui.reservedInsets(), Insets{});
    banner->show();
    EXPECT_EQ(ui.reservedInsets(), k.band) << "a loaded banner shows at once";
    banner->load();  // a reload keeps the banner on screen meanwhile
    fake->emit(svc::AdEventKind::FailedToLoad, banner->id());
    frame();
    // The failed reload leaves the earlier ad in place, so its band stays reserved.
    EXPECT_EQ(ui.reservedInsets(), k.band);
    banner->destroy();
    EXPECT_EQ(ui.reservedInsets(), Insets{});

    auto dropped = ads->createBanner("b", svc::AdSize{320, 50}, k.position);
    dropped->show();
    fake->emit(svc::AdEventKind::Loaded, dropped->id());
    frame();
    // Letting the handle go is enough here, with no hide() or destroy() before it. A banner,
    // unlike a shown interstitial, is not kept by having been shown.
    dropped.reset();
    EXPECT_EQ(ui.reservedInsets(), Insets{}) << "a banner the game let go leaves the screen";
  }
  // A banner that never loads never reserves anything.
  auto failing = ads->createBanner("b", svc::AdSize{320, 50}, svc::AdPosition::Top);
  failing->load();
  failing->show();
  fake->emit(svc::AdEventKind::FailedToLoad, failing->id());
  frame();
  EXPECT_EQ(ui.reservedInsets(), Insets{});
}

// Callers that arrive while initialisation is pending share one provider request, and each gets
// its own completion.
TEST_F(AdvertisingTest, InitializeCompletesOnceForEveryCaller) {
  int a = 0, b = 0;
  ads->initialize([&] { ++a; });
  ads->initialize([&] { ++b; });
  EXPECT_EQ(fake->initializes, 1);
  // The notification concerns the provider as a whole, so it is sent with 0 in place of an ad's
  // id.
  fake->emit(svc::AdEventKind::Initialized, 0);
  frame();
  EXPECT_TRUE(ads->initialized());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  int c = 0;
  // A caller arriving after completion is answered by the next frame, without a second provider
  // request.
  ads->initialize([&] { ++c; });
  frame();
  EXPECT_EQ(c, 1);
  EXPECT_EQ(fake->initializes, 1);
}

TEST(AdvertisingLifetime, StoppingTheWorldStopsTheProviderAndAdsHeldLongerGoQuiet) {
  // Declared outside the block so that the handle outlives the world and the service that made it.
  std::shared_ptr<svc::InterstitialAd> kept;
  {
    engine::World world;
    auto p = std::make_unique<FakeAdProvider>();
    svc::ServicesOptions o;
    o.config = svc::ServicesConfig{};
    o.provider = std::move(p);
    svc::installServices(world, std::move(o));
    kept = world.system<svc::Advertising>()->createInterstitial("u");
  }
  kept->load();  // the service is gone: nothing happens, nothing crashes
  kept->show();
  // Zero shows that the load was dropped at the handle, not counted and left waiting.
  EXPECT_EQ(kept->loadRequests(), 0);
}

}  // namespace

// The ad manager on "Ads": start-up, the banner, interstitials with their
// cover, rewarded videos and what a reward unlocks; the loading overlay of
// Ads_Show and the banner backdrop.
#include <optional>

#include "ads/ads.h"
#include "ads/ads_show.h"
#include "ads/app_open_listener.h"
#include "engine/core/prefs.h"
#include "frontend/sound_player.h"
#include "frontend/time_selection_button_unlock.h"
#include "state/pref_keys.h"
#include "tests/ads/ads_fixture.h"

using namespace testing_ads;

namespace {

// Runs the Ads behaviour alone, without an app-open listener. The frame after the scene load lets
// its start-up finish, so a test body begins with three requests recorded and none of them
// reported as loaded.
class AdsTest : public AdsFixture {
 protected:
  void restart() override {
    AdsFixture::restart();
    world->scenes().addScene(
        "Boot", sceneOf({object("Ads", {{{"type", "Ads"}, {"interstitial_background", "Cover"}}})}));
    ASSERT_TRUE(world->loadSceneNow("Boot"));
    frames(1);
    ads = world->find("Ads")->getComponent<Ads>();
    ASSERT_NE(ads, nullptr);
  }
  void loaded(svc::AdId id) {
    fake->emit(svc::AdEventKind::Loaded, id);
    frames(1);
  }
  // Sets just the kind and the id; the rest of the event keeps its defaults, as the unlocks under
  // test depend on saved and shared state instead.
  void reward(svc::AdId id) {
    AdEvent e;
    e.kind = svc::AdEventKind::EarnedReward;
    e.id = id;
    fake->emit(e);
    frames(1);
  }
  Ads* ads = nullptr;
};

// The loads are checked by index, so the request order banner, interstitial, rewarded is part of
// what is tested. After the change to "Empty" the same object is found and the count is still
// three, which shows that the manager was neither rebuilt nor started again.
TEST_F(AdsTest, StartUpLoadsOneBannerInterstitialAndRewardedAndSurvivesSceneLoads) {
  EXPECT_EQ(fake->initializes, 1);
  ASSERT_EQ(fake->loads.size(), 3u);
  const svc::LoadRequest& banner = fake->loads[0];
  EXPECT_EQ(banner.format, svc::AdFormat::Banner);
  EXPECT_EQ(banner.unit_id, "u/banner");
  EXPECT_EQ(banner.position, svc::AdPosition::Top);
  EXPECT_TRUE(banner.size.fullWidth());
  // 0.15 * 756 is 113.4, so the cap of 90 decides the height.
  EXPECT_EQ(banner.size.height, 90);  // 15 % of a 756-unit-high screen, capped
  EXPECT_EQ(fake->loads[1].format, svc::AdFormat::Interstitial);
  EXPECT_EQ(fake->loads[1].unit_id, "u/inter");
  EXPECT_EQ(fake->loads[2].format, svc::AdFormat::Rewarded);
  EXPECT_EQ(fake->loads[2].unit_id, "u/rewarded");
  EXPECT_TRUE(fake->loads[0].request.keywords.empty()) << "the game sends empty requests";
  ASSERT_TRUE(ads->bannerView && ads->interstitial && ads->rewardedAd);

  world->loadScene("Empty");
  frames(2);
  EXPECT_EQ(world->sceneName(), "Empty");
  EXPECT_EQ(world->find("Ads"), ads->gameObject());
  EXPECT_EQ(fake->loads.size(), 3u) << "requested once per run";
}

// Banner_Hide is sent both before and after the show, since it must have no effect in either
// state.
TEST_F(AdsTest, BannerShowShowsTheBannerAndBannerHideChangesNothing) {
  send("Ads", "Banner_Hide");
  EXPECT_TRUE(fake->hides.empty());
  send("Ads", "Banner_Show");
  EXPECT_EQ(fake->shows, std::vector<svc::AdId>{ads->bannerView->id()});
  send("Ads", "Banner_Hide");
  EXPECT_TRUE(fake->hides.empty());
  EXPECT_TRUE(ads->bannerView->shown());
  // A failed banner stays failed: no second request, no message.
  fake->fail(svc::AdEventKind::FailedToLoad, ads->bannerView->id(), svc::AdErrorCode::NoFill,
             "No fill.");
  // Leaves 120 frames in which a delayed retry would show up as a second banner load.
  seconds(2.0f);
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Banner), 1);
  EXPECT_FALSE(engine::Log::contains("No fill."));
}

// Both passes share one world. The first shows a loaded interstitial and requests its replacement;
// the second finds that replacement still unloaded, so it covers the screen and skips the show,
// yet replaces it all the same. One load at start-up and one per pass make the three counted at
// the end.
TEST_F(AdsTest, InterstitialShowCoversShowsWhenLoadedAndReplacesTheInterstitialAtOnce) {
  for (bool is_loaded : {true, false}) {
    SCOPED_TRACE(is_loaded);
    // Cleared by hand because the first pass leaves it set and this scene has no listener to
    // consume it.
    AppOpen_Listener::counter_started = false;
    const auto before = ads->interstitial;
    if (is_loaded) loaded(before->id());
    // Shows pile up over the passes, so each pass checks the growth and not the total.
    const size_t shows = fake->shows.size();
    send("Ads", "Interstitial_Show");
    EXPECT_NE(world->find("Cover"), nullptr);
    EXPECT_EQ(fake->shows.size(), shows + (is_loaded ? 1 : 0));
    if (is_loaded) {
      EXPECT_EQ(fake->shows.back(), before->id());
    }
    EXPECT_TRUE(AppOpen_Listener::counter_started);
    ASSERT_NE(ads->interstitial, before);
    EXPECT_EQ(fake->lastLoad(svc::AdFormat::Interstitial)->id, ads->interstitial->id());
    seconds(0.15f);
    EXPECT_NE(world->find("Cover"), nullptr);
    // 9 frames and then 6 make 0.25 s, just past the cover's life of 0.2 s.
    seconds(0.1f);
    EXPECT_EQ(world->find("Cover"), nullptr) << "the cover removes itself after 0.2 s";
  }
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Interstitial), 3);
}

// A failure by itself triggers no new request: the count stays at one for 3 s. The next
// Interstitial_Show raises the cover, shows nothing and makes the second request.
TEST_F(AdsTest, AFailedInterstitialIsSkippedAndReplacedByTheNextRequestOnly) {
  fake->fail(svc::AdEventKind::FailedToLoad, ads->interstitial->id(), svc::AdErrorCode::NoFill,
             "No fill.");
  seconds(3.0f);
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Interstitial), 1) << "no retry";
  send("Ads", "Interstitial_Show");
  EXPECT_TRUE(fake->shows.empty());
  EXPECT_NE(world->find("Cover"), nullptr);
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Interstitial), 2);
}

// The rewarded video is replaced one second after a request, not at once as an interstitial is. A
// second request at 0.5 s therefore still meets the first video, and each request brings its own
// reload, at 1.0 s and at 1.5 s.
TEST_F(AdsTest, TwoShowVideoRequestsWithinASecondShowTheSameVideoAndEachReloadsOneSecondLater) {
  const svc::AdId first = ads->rewardedAd->id();
  loaded(first);
  send("Ads", "ShowVideo");
  EXPECT_NE(world->find("Cover"), nullptr);
  EXPECT_TRUE(AppOpen_Listener::counter_started);
  seconds(0.5f);
  send("Ads", "ShowVideo");
  EXPECT_EQ(showsOf(first), 2) << "both ask the same rewarded video";
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Rewarded), 1);
  // 30 + 33 frames put the clock at 1.05 s: the first reload is due, the second is not.
  seconds(0.55f);  // 1 s after the first request
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Rewarded), 2);
  EXPECT_NE(ads->rewardedAd->id(), first);
  seconds(0.5f);  // 1 s after the second
  EXPECT_EQ(fake->loadsOf(svc::AdFormat::Rewarded), 3);
}

// Unlike an interstitial, a rewarded video is asked to show without a check that it has loaded, so
// the provider records one show even after the failed load.
TEST_F(AdsTest, AVideoThatHasNotLoadedShowsNothingAndIsReplacedASecondLater) {
  const svc::AdId first = ads->rewardedAd->id();
  fake->fail(svc::AdEventKind::FailedToLoad, first, svc::AdErrorCode::NoFill, "No fill.");
  frames(1);
  send("Ads", "ShowVideo");  // shown without asking: the provider refuses
  EXPECT_EQ(showsOf(first), 1);
  // The test plays the provider here and reports the refusal itself; the refusal must neither
  // grant a reward nor stop the timed replacement.
  fake->fail(svc::AdEventKind::FailedToPresent, first, svc::AdErrorCode::NotReady,
             "The ad is not ready to be shown.");
  seconds(1.1f);
  EXPECT_NE(ads->rewardedAd->id(), first);
  EXPECT_EQ(Sound_Player::audio, "idle") << "no reward";
}

// The vehicle and the city are unlocked independently. Vehicle 31 with the city asked for unlocks
// no vehicle but still opens the city, and the cash sound is set in each case, even when nothing
// is unlocked.
TEST_F(AdsTest, ARewardUnlocksTheSavedVehicleAndTheNightCityWhenAskedForWithTheCashSound) {
  struct Case {
    std::optional<int> vehicle_selected;  // nullopt: never saved
    bool city_asked;
    int unlocked;  // the vehicle whose key becomes 1, 0 none
  };
  // 1 and 30 are the ends of the valid vehicle range; 0, 31 and -4 lie outside it and must write
  // no key in the range probed below.
  for (const Case& c : {Case{1, false, 1}, Case{7, true, 7}, Case{30, false, 30},
                        Case{0, true, 0}, Case{31, true, 0}, Case{-4, false, 0},
                        Case{std::nullopt, true, 0}}) {
    // -100 just labels the case where no vehicle was saved.
    SCOPED_TRACE(c.vehicle_selected.value_or(-100));
    // The cases share one world, so a key unlocked by the previous case would otherwise still be
    // there.
    world->prefs().deleteAll();
    if (c.vehicle_selected) world->prefs().setInt(prefkey::kVehicleSelected, *c.vehicle_selected);
    TimeSelection_Button_Unlock::city_2_selected = c.city_asked;
    TimeSelection_Button_Unlock::city_2_unlocked = false;
    Sound_Player::audio = "idle";
    reward(ads->rewardedAd->id());
    // Probes one number beyond each end of the range. An unlocked value of 0 means none, hence the
    // n != 0, without which the check would demand a key for vehicle 0.
    for (int n = 0; n <= 31; ++n) {
      const std::string key = prefkey::lockerVehicle(n);
      EXPECT_EQ(world->prefs().hasKey(key), n == c.unlocked && n != 0) << key;
      if (n == c.unlocked && n != 0) {
        EXPECT_EQ(world->prefs().getInt(key), 1) << key;
      }
    }
    // The request is used up by the reward, so a later reward does not open the city again by
    // itself.
    EXPECT_FALSE(TimeSelection_Button_Unlock::city_2_selected);
    EXPECT_EQ(TimeSelection_Button_Unlock::city_2_unlocked, c.city_asked);
    EXPECT_EQ(Sound_Player::audio, "cash");
  }
}

// The reload comes one second after the request, whether or not the video is still playing. A
// reward that carries the id of the replaced video must still count, or a player who watches
// longer than a second would get nothing.
TEST_F(AdsTest, TheRewardOfAVideoOnScreenArrivesAfterTheFreshOneReplacedIt) {
  const svc::AdId watched = ads->rewardedAd->id();
  loaded(watched);
  world->prefs().setInt(prefkey::kVehicleSelected, 12);
  send("Ads", "ShowVideo");
  fake->emit(svc::AdEventKind::Presented, watched);
  seconds(1.5f);
  // Makes sure the replacement has happened; otherwise the reward below would test the ordinary
  // case.
  ASSERT_NE(ads->rewardedAd->id(), watched);
  reward(watched);
  EXPECT_EQ(world->prefs().getInt("locker_vehicle_12"), 1);
  EXPECT_EQ(Sound_Player::audio, "cash");
}

// Closed arrives without an EarnedReward before it. The unlocks hang on the reward event alone, so
// neither the presentation nor the closing may touch the vehicle key or the city flags.
TEST_F(AdsTest, ARewardedVideoClosedEarlyGrantsNothing) {
  const svc::AdId watched = ads->rewardedAd->id();
  loaded(watched);
  world->prefs().setInt(prefkey::kVehicleSelected, 3);
  TimeSelection_Button_Unlock::city_2_selected = true;
  send("Ads", "ShowVideo");
  fake->emit(svc::AdEventKind::Presented, watched);
  fake->emit(svc::AdEventKind::Closed, watched);
  seconds(1.5f);
  EXPECT_EQ(world->prefs().getInt("locker_vehicle_3"), 0);
  EXPECT_TRUE(TimeSelection_Button_Unlock::city_2_selected) << "left set for the next reward";
  EXPECT_FALSE(TimeSelection_Button_Unlock::city_2_unlocked);
}

class AdsShowTest : public AdsFixture {};

// The counter is shared state and lives on across scene loads: visit 1 raises it to 1 and shows no
// overlay, visits 2 and 3 do show one.
TEST_F(AdsShowTest, TheFirstAdsShowOfARunSpawnsNoOverlayEveryLaterOneDoes) {
  world->scenes().addTemplate("Overlay", object("Overlay"));
  world->scenes().addScene("Loader",
                          sceneOf({object("Shower", {{{"type", "Ads_Show"}, {"loading", "Overlay"}}})}));
  for (int visit = 1; visit <= 3; ++visit) {
    SCOPED_TRACE(visit);
    ASSERT_TRUE(world->loadSceneNow("Loader"));
    EXPECT_EQ(Ads_Show::counter, visit);
    EXPECT_EQ(world->find("Overlay") != nullptr, visit > 1);
    // Leaves the scene so that an overlay from this visit cannot be mistaken for one of the next.
    ASSERT_TRUE(world->loadSceneNow("Empty"));
  }
}

// Scenery is the control: it disappears with its scene, which proves that the backdrop outlived a
// real scene change.
TEST_F(AdsShowTest, TheBannerBackdropSurvivesSceneLoads) {
  world->scenes().addScene("Boot", sceneOf({object("Backdrop", {{{"type", "Ads_Banner_Background"}}}),
                                           object("Scenery")}));
  ASSERT_TRUE(world->loadSceneNow("Boot"));
  ASSERT_TRUE(world->loadSceneNow("Empty"));
  EXPECT_NE(world->find("Backdrop"), nullptr);
  EXPECT_EQ(world->find("Scenery"), nullptr);
}

// Builds its own world because the fixture would install the advertising service. Start-up and all
// three messages together may log one warning and no error.
TEST(AdsWithoutService, TheGameRunsWithoutAdsAfterOneWarningAndStillCovers) {
  state::resetSharedState();
  engine::Log::setEcho(false);
  engine::Log::clear();
  engine::World world;
  world.scenes().addTemplate("Cover", object("Cover", {{{"type", "Interstitial_Background"}}}));
  world.scenes().addScene(
      "Boot", sceneOf({object("Ads", {{{"type", "Ads"}, {"interstitial_background", "Cover"}}})}));
  ASSERT_TRUE(world.loadSceneNow("Boot"));
  world.frame(1 / 60.0f);
  world.find("Ads")->sendMessage("Interstitial_Show");
  world.find("Ads")->sendMessage("ShowVideo");
  world.find("Ads")->sendMessage("Banner_Show");
  // 90 frames are 1.5 s, long enough for the delayed reload after ShowVideo to come due without a
  // service as well.
  for (int i = 0; i < 90; ++i) world.frame(1 / 60.0f);
  EXPECT_TRUE(AppOpen_Listener::counter_started);
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "no advertising service"));
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
  // The shared fields outlive this local world, so they are put back for whichever test runs next.
  state::resetSharedState();
}

}  // namespace

// The local test provider: loads after a delay with the configured fill
// rate, the full-screen test advertisement with its close button, the
// rewarded countdown, the game sent to the background and back, the banner
// strip, and repeatable outcomes under a seed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/pressable.h"
#include "engine/core/world.h"
#include "engine/services/advertising.h"
#include "engine/services/services.h"
#include "engine/services/test_ad_display.h"
#include "engine/services/test_ad_provider.h"
#include "engine/ui/ui.h"

namespace svc = engine::services;

namespace {

// Records the application pause callbacks a behaviour gets.
class PauseProbe : public engine::Behaviour {
 public:
  // In order of arrival: true for going to the background, false for coming back. An empty list
  // means the game was never interrupted.
  std::vector<bool> pauses;
  void onApplicationPause(bool paused) override { pauses.push_back(paused); }
};

constexpr float kFrame = 1.0f / 60.0f;

// Equal load bounds make the delay exactly 0.5 s, and the lockstep clock ties it to the frames a
// test runs, so a test can check the state just before and just after the load ends. Values not
// set here keep their defaults.
svc::ServicesConfig baseConfig() {
  svc::ServicesConfig c;
  c.ad_units = {"t/banner", "t/inter", "t/rewarded", "t/open"};
  c.clock = svc::ClockChoice::Lockstep;
  c.test_provider.load_seconds_min = 0.5;
  c.test_provider.load_seconds_max = 0.5;
  c.test_provider.rewarded_seconds = 2.0;
  return c;
}

// The world is built by make and not in SetUp, so one test can go through several configurations
// or seeds. Only after make are world, ads and probe usable.
class TestProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::setEcho(false); }
  void make(svc::ServicesConfig config, uint64_t seed = 7) {
    engine::WorldOptions o;
    o.seed = seed;
    // The assignment destroys the world of an earlier make call, which is why ads and probe are
    // fetched again from the new one below.
    world = std::make_unique<engine::World>(o);
    engine::installUi(*world);
    svc::ServicesOptions so;
    so.config = std::move(config);
    svc::installServices(*world, std::move(so));
    ads = world->system<svc::Advertising>();
    probe = world->createObject("Probe")->addComponent<PauseProbe>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->frame(kFrame);
  }
  // Adding a half before the cut to int rounds to the nearest whole frame: 0.45 s becomes 27
  // frames and 0.6 s becomes 36. Cutting alone could lose a frame to float error.
  void seconds(float s) { frames(int(s / kFrame + 0.5f)); }
  // Sends a whole tap straight to the first component of the named object that is a Pressable,
  // without hit testing. Returns false if the object does not exist or has no such component, so
  // callers assert the result.
  bool press(const char* name) {
    engine::Object* o = world->find(name);
    if (!o) return false;
    for (const auto& c : o->components())
      if (auto* p = dynamic_cast<engine::Pressable*>(c.get())) {
        p->pointerEnter();
        p->pointerDown();
        p->pointerUp();
        p->pointerExit();
        return true;
      }
    return false;
  }
  // Looked up anew on each call, because the object exists only while a full-screen advertisement
  // is up; null at other times.
  svc::TestAdScreen* screen() {
    engine::Object* o = world->find(svc::TestAdDisplay::kScreen);
    return o ? o->getComponent<svc::TestAdScreen>() : nullptr;
  }
  template <class T>
  std::shared_ptr<T> loaded(std::shared_ptr<T> ad) {
    ad->load();
    // 36 frames, past the 0.5 s delay of baseConfig. The outcome is not checked here, so a test
    // that depends on a filled load must see to it itself.
    seconds(0.6f);
    return ad;
  }

  std::unique_ptr<engine::World> world;
  svc::Advertising* ads = nullptr;
  PauseProbe* probe = nullptr;
};

TEST_F(TestProviderTest, LoadsFinishAfterTheirDelayAndFailWithTheirReason) {
  struct Case {
    const char* name;
    float fill;
    std::string unit;
    svc::AdState state;
    const char* message;
  };
  // The case without a unit keeps the fill rate at 1.0, so its failure cannot be mistaken for a
  // missing fill. Its message names the configuration key to set.
  for (const Case& c : {Case{"filled", 1.0f, "t/inter", svc::AdState::Loaded, ""},
                        Case{"no fill", 0.0f, "t/inter", svc::AdState::FailedToLoad, "No fill."},
                        Case{"no unit", 1.0f, "", svc::AdState::FailedToLoad,
                             "Ad unit id is empty: set ad_units.interstitial in the services "
                             "configuration"}}) {
    SCOPED_TRACE(c.name);
    auto config = baseConfig();
    config.test_provider.fill_rate.fill(c.fill);
    make(config);
    auto ad = ads->createInterstitial(c.unit);
    std::string error;
    ad->onFailedToLoad += [&](const svc::AdError& e) { error = e.getMessage(); };
    ad->load();
    // 27 frames stay short of the 30 that make up 0.5 s; the 6 frames that follow bring the total
    // to 33. Even the empty unit is reported only after the delay, not from within load.
    seconds(0.45f);
    EXPECT_EQ(ad->state(), svc::AdState::Loading) << "0.5 s load";
    seconds(0.1f);
    EXPECT_EQ(ad->state(), c.state);
    EXPECT_EQ(error, c.message);
  }
}

TEST_F(TestProviderTest, AnInterstitialCoversTheGameUntilItsCloseButtonIsPressed) {
  make(baseConfig());
  auto ad = loaded(ads->createInterstitial("t/inter"));
  ASSERT_TRUE(ad->isLoaded());
  std::vector<std::string> seen;
  ad->onPresented += [&] { seen.push_back("presented"); };
  ad->onImpression += [&] { seen.push_back("impression"); };
  ad->onPaid += [&](const svc::AdValue& v) {
    seen.push_back("paid " + v.currency_code + " " + std::to_string(v.value));
  };
  ad->onClosed += [&] { seen.push_back("closed"); };
  ad->show();
  // Two frames are allowed for the screen to come up and for its events to reach the game.
  frames(2);
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->format, "interstitial");
  EXPECT_EQ(screen()->unit_id, "t/inter");
  EXPECT_EQ(probe->pauses, std::vector<bool>{true}) << "the game goes to the background";
  EXPECT_TRUE(world->app().paused());
  EXPECT_EQ(world->find(svc::TestAdDisplay::kCountdown), nullptr) << "no countdown: not rewarded";

  seconds(3.0f);  // it stays until the player closes it
  ASSERT_NE(screen(), nullptr);
  ASSERT_TRUE(press(svc::TestAdDisplay::kClose));
  frames(3);
  EXPECT_EQ(screen(), nullptr);
  // Exactly one pause and one resume: a second pair would make the game handle the same
  // interruption twice.
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
  EXPECT_FALSE(world->app().paused());
  // The order is part of the check. USD and 1000 are the provider's defaults, as baseConfig sets
  // neither the currency nor the value.
  EXPECT_EQ(seen, (std::vector<std::string>{"presented", "impression", "paid USD 1000", "closed"}));
  EXPECT_EQ(ad->state(), svc::AdState::Spent);
}

TEST_F(TestProviderTest, ARewardedVideoGrantsOnlyWhenWatchedToTheEnd) {
  struct Case {
    float watch;  // s before pressing close
    bool reward;
  };
  // The video lasts 2.0 s. Closing after 1.5 s leaves part of it unseen, while after 2.2 s it has
  // ended; the two frames run before the wait add only about 0.03 s to either.
  for (Case c : {Case{1.5f, false}, Case{2.2f, true}}) {
    SCOPED_TRACE(c.watch);
    make(baseConfig());
    auto ad = loaded(ads->createRewarded("t/rewarded"));
    int rewards = 0, closed = 0;
    ad->onEarnedReward += [&](const svc::Reward&) {
      ++rewards;
      EXPECT_EQ(closed, 0) << "the reward comes while the video is still on screen";
    };
    ad->onClosed += [&] { ++closed; };
    ad->show();
    frames(2);
    ASSERT_NE(screen(), nullptr);
    EXPECT_NE(world->find(svc::TestAdDisplay::kCountdown), nullptr);
    // Two frames use up at most 2/60 s, about 0.033, so roughly 1.97 of the 2.0 s are left.
    EXPECT_GT(screen()->seconds_left, 1.9f);
    seconds(c.watch);
    // Also holds for 2.2 s: the end of the countdown grants the reward but leaves the screen up
    // until the close button is pressed.
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->reward_granted, c.reward);
    ASSERT_TRUE(press(svc::TestAdDisplay::kClose));
    seconds(3.0f);  // long after: a video closed early never pays out
    EXPECT_EQ(rewards, c.reward ? 1 : 0);
    EXPECT_EQ(closed, 1);
  }
}

TEST_F(TestProviderTest, PresentationFailuresCarryTheirReasons) {
  auto config = baseConfig();
  make(config);
  std::vector<std::string> failures;
  auto record = [&](const svc::AdError& e) { failures.push_back(e.getMessage()); };

  auto loading = ads->createInterstitial("t/inter");
  loading->onFailedToPresent += record;
  loading->load();
  loading->show();  // not loaded yet
  frames(2);

  auto first = loaded(ads->createInterstitial("t/inter"));
  auto second = loaded(ads->createRewarded("t/rewarded"));
  first->onFailedToPresent += record;
  second->onFailedToPresent += record;
  // The three calls are made without a frame between them, so the refusals must follow from the
  // order of the calls alone.
  first->show();
  second->show();  // one full-screen ad at a time
  first->show();   // already on screen
  frames(2);
  // The last message shows which reason wins: first is refused because it was itself already
  // shown, not because a full-screen advertisement occupies the screen.
  EXPECT_EQ(failures, (std::vector<std::string>{"The ad is not ready to be shown.",
                                                "Another full-screen ad is already showing.",
                                                "The ad has already been shown."}));
  EXPECT_EQ(screen()->format, "interstitial");

  // make takes its configuration by value, so the same object can be changed and used for a second
  // world. The rate of 1.0 affects presenting only; the load before it still goes through.
  config.test_provider.present_failure_rate = 1.0f;
  make(config);
  failures.clear();
  auto doomed = loaded(ads->createInterstitial("t/inter"));
  doomed->onFailedToPresent += record;
  doomed->show();
  frames(2);
  EXPECT_EQ(failures, std::vector<std::string>{"The test provider failed to present the ad."});
  EXPECT_EQ(screen(), nullptr);
  // probe now belongs to the second world, so the empty list means that a failed presentation
  // never sent the game to the background.
  EXPECT_TRUE(probe->pauses.empty());
  // A failed presentation uses the advertisement up just as a shown one does, so another try needs
  // a new object.
  EXPECT_EQ(doomed->state(), svc::AdState::Spent);
}

TEST_F(TestProviderTest, TheBannerIsAStripAtTheTopOnceShownAndLoaded) {
  make(baseConfig());
  // 15 percent of 756 is 113.4, which is limited to 90; that is the strip height expected below.
  const auto size = svc::AdSize::landscapeAnchoredAdaptive(svc::AdSize::kFullWidth, 756.0f);
  auto banner = ads->createBanner("t/banner", size, svc::AdPosition::Top);
  int impressions = 0;
  banner->onImpression += [&] { ++impressions; };
  banner->show();  // before it has loaded: it appears when it has
  banner->load();
  frames(2);
  // Only 2 of the 30 frames of loading have passed, so the wish to show is remembered but nothing
  // is drawn yet.
  EXPECT_EQ(world->find(svc::TestAdDisplay::kBanner), nullptr);
  seconds(0.6f);
  engine::Object* strip = world->find("TestAd_Banner_Strip");
  ASSERT_NE(strip, nullptr);
  auto* rect = strip->getComponent<engine::ui::UiRect>();
  ASSERT_NE(rect, nullptr);
  // Anchors count y upwards, so y = 1 in both corners pins the strip to the top, and x from 0 to 1
  // stretches it across the screen.
  EXPECT_EQ(rect->anchor_min, engine::Vec2(0.0f, 1.0f));
  EXPECT_EQ(rect->anchor_max, engine::Vec2(1.0f, 1.0f));
  EXPECT_FLOAT_EQ(rect->size.y, 90.0f);
  // The screen rectangle counts y downwards from the top, so the same edge is 0 here.
  const auto r = engine::ui::screenRect(*strip);
  EXPECT_NEAR(r.y, 0.0f, 0.5f) << "on the top edge";
  EXPECT_NEAR(r.w, float(world->app().display().width), 0.5f) << "the full width";
  EXPECT_EQ(impressions, 1);
  EXPECT_TRUE(probe->pauses.empty()) << "a banner does not pause the game";

  banner->hide();
  frames(2);
  EXPECT_EQ(world->find(svc::TestAdDisplay::kBanner), nullptr);
  // Shown again without another load: hiding keeps the loaded banner, and its return does not
  // count as a new impression.
  banner->show();
  frames(2);
  EXPECT_NE(world->find(svc::TestAdDisplay::kBanner), nullptr);
  EXPECT_EQ(impressions, 1);
  banner->destroy();
  frames(2);
  EXPECT_EQ(world->find(svc::TestAdDisplay::kBanner), nullptr);
}

TEST_F(TestProviderTest, WithAWindowTheVideoCountsDownInRealTimeWhileTheGameStandsStill) {
  // The desktop loop runs frames of 0 s while the game is in the background.
  auto config = baseConfig();
  config.clock = svc::ClockChoice::RealTime;
  // These delays now pass in real time, so they are made short to keep the test quick.
  config.test_provider.load_seconds_min = config.test_provider.load_seconds_max = 0.02;
  config.test_provider.rewarded_seconds = 0.05;
  make(config);
  auto ad = ads->createRewarded("t/rewarded");
  int rewards = 0;
  ad->onEarnedReward += [&](const svc::Reward&) { ++rewards; };
  ad->load();
  // Runs frames of 0 s until the condition holds. With 20000 rounds of at least 1 ms each it gives
  // up after 20 s or more, and the last call of done also counts a condition that the final frame
  // fulfilled.
  auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      world->frame(0.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return ad->isLoaded(); }));
  ad->show();
  ASSERT_TRUE(until([&] { return screen() != nullptr; }));
  ASSERT_TRUE(until([&] { return screen()->reward_granted; }));
  EXPECT_EQ(rewards, 1);
  // Every frame passed 0 s, yet the load and the countdown finished, so neither can depend on game
  // time.
  EXPECT_DOUBLE_EQ(world->time().time, 0.0) << "no game time passed";
  ASSERT_TRUE(press(svc::TestAdDisplay::kClose));
  ASSERT_TRUE(until([&] { return ad->state() == svc::AdState::Spent; }));
  EXPECT_FALSE(world->app().paused());
}

TEST_F(TestProviderTest, OutcomesRepeatForASeedAndDifferAcrossSeeds) {
  // Plays 24 loads in a new world with the given seed and returns their outcomes in order of
  // completion. A trace that begins with "L3 F0" would mean that load 3 was filled first and load
  // 0 failed next.
  auto outcomes = [&](uint64_t seed) {
    auto config = baseConfig();
    config.test_provider.fill_rate.fill(0.5f);
    config.test_provider.load_seconds_min = 0.1;
    config.test_provider.load_seconds_max = 1.0;
    make(config, seed);
    // Keeps ownership of the advertisements while the frames run, so their handlers are still
    // there when the results come in.
    std::vector<std::shared_ptr<svc::InterstitialAd>> list;
    std::string trace;
    for (int i = 0; i < 24; ++i) {
      list.push_back(ads->createInterstitial("t/inter"));
      auto* ad = list.back().get();
      // The index is captured by value because the loop moves on before the event arrives; trace
      // is shared by all handlers.
      ad->onLoaded += [&trace, i] { trace += "L" + std::to_string(i) + " "; };
      ad->onFailedToLoad += [&trace, i](const svc::AdError&) { trace += "F" + std::to_string(i) + " "; };
      ad->load();
    }
    // 72 frames, past the longest delay of 1.0 s, so all 24 results are in the trace when it is
    // returned.
    seconds(1.2f);
    return trace;  // the order of completion shows the delays too
  };
  const std::string a = outcomes(3), b = outcomes(3), c = outcomes(4);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // With a fill rate of 0.5, 24 loads that all end alike are practically ruled out, and because
  // the seed is fixed the answer is the same on every run.
  EXPECT_NE(a.find('L'), std::string::npos);
  EXPECT_NE(a.find('F'), std::string::npos);
}

}  // namespace

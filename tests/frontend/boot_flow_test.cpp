// Boot and scene flow: the boot behaviour, the loaders, the main menu's
// settings button and escape-to-quit, on small stand-in scenes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/controller.h"
#include "frontend/loading.h"
#include "frontend/main_menu.h"
#include "frontend/music_player.h"
#include "frontend/sound_player.h"
#include "state/shared_state.h"

using json = nlohmann::json;

namespace {

// Stands in for the ad manager on "Ads": records what it was asked.
class AdsRecorder : public engine::Behaviour {
 public:
  // Static, so the test can read it without holding the component, and it keeps its entries across
  // scene loads and tests until SetUp empties it.
  static inline std::vector<std::string> asked;
  void Banner_Show() { asked.push_back("Banner_Show"); }
  void Interstitial_Show() { asked.push_back("Interstitial_Show"); }
};
// The loaders cannot name a type from this unnamed namespace, so their calls arrive through the
// method names registered here; each string has to match the name the caller uses.
ENGINE_REGISTER(AdsRecorder) {
  t.method("Banner_Show", &AdsRecorder::Banner_Show);
  t.method("Interstitial_Show", &AdsRecorder::Interstitial_Show);
}

json object(const std::string& name, json components = json::array()) {
  return {{"name", name}, {"components", components}};
}
json sceneOf(std::vector<json> objects) { return {{"objects", objects}}; }

// Builds every scene as JSON in memory. googletest creates a new fixture for each test, so scenes,
// preferences and display changes made on `world` end with the test, while static state has to be
// reset in SetUp.
class BootFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
    AdsRecorder::asked.clear();
    world.app().setDisplay({1920, 1080});
    // Each target scene holds one inert marker object, so once it is open nothing in it can
    // trigger another load.
    for (const char* s : {"MainMenu", "Vehicle_Selection", "City_1", "City_2", "City_Day",
                          "City_Night"})
      world.scenes().addScene(s, sceneOf({object(std::string(s) + "_Marker")}));
    // The braces nest as component list, component, key-value pair: nlohmann makes an object only
    // of a list whose entries are all pairs starting with a string, so this gives [{"type":
    // "Controller"}].
    world.scenes().addScene("Boot", sceneOf({object("Controller", {{{"type", "Controller"}}})}));
    world.scenes().addScene("BootReset", sceneOf({object("Controller", {{{"type", "Controller"}, {"reset", true}}})}));
  }
  // Steps whole frames of 1/60 s, rounding the count to the nearest: 0.15 s gives 9 frames, 2.9 s
  // gives 174.
  void run(float seconds) {
    for (int i = 0, n = int(seconds * 60 + 0.5f); i < n; ++i) world.frame(1 / 60.f);
  }
  engine::World world;
};

TEST_F(BootFlowTest, BootReadsSettingsScalesResolutionAndOpensTheMenuAfterThreeSeconds) {
  world.prefs().setInt("control", 1);
  world.prefs().setFloat("sensibility", 0.0f);  // exactly 0 reads back as 1
  ASSERT_TRUE(world.loadSceneNow("Boot"));
  world.frame(1 / 60.f);
  EXPECT_EQ(Controller::control, 1);
  EXPECT_FLOAT_EQ(Controller::sensibility, 1.0f);
  // 0.7 of the 1920x1080 display set in SetUp: 1920 * 0.7 = 1344 and 1080 * 0.7 = 756.
  EXPECT_EQ(world.app().resolution(), (engine::Resolution{1344, 756}));
  EXPECT_TRUE(world.app().fullscreen());
  // With the frame above this makes 175 frames, about 2.92 s, just short of the delay; the next 12
  // reach 187 frames, about 3.12 s, just past it.
  run(2.9f);
  EXPECT_EQ(world.sceneName(), "Boot");
  run(0.2f);
  EXPECT_EQ(world.sceneName(), "MainMenu");
  EXPECT_NE(world.find("Controller"), nullptr);  // survives every load
}

TEST_F(BootFlowTest, ResetErasesPreferencesBeforeTheyAreRead) {
  world.prefs().setInt("control", 1);
  world.prefs().setFloat("sensibility", 0.4f);
  // Not one of the settings checked at boot, so its absence afterwards shows that the reset
  // reaches other keys too.
  world.prefs().setInt("locker_vehicle_3", 1);
  ASSERT_TRUE(world.loadSceneNow("BootReset"));
  world.frame(1 / 60.f);
  EXPECT_EQ(Controller::control, 0);
  EXPECT_FLOAT_EQ(Controller::sensibility, 1.0f);
  EXPECT_FALSE(world.prefs().hasKey("locker_vehicle_3"));
}

TEST_F(BootFlowTest, ResolutionIsTruncatedTowardZero) {
  // Has to come before the load, because boot derives the resolution from the display. 1081 * 0.7
  // = 756.7, which rounding to nearest would turn into 757.
  world.app().setDisplay({2400, 1081});
  ASSERT_TRUE(world.loadSceneNow("Boot"));
  world.frame(1 / 60.f);
  EXPECT_EQ(world.app().resolution(), (engine::Resolution{1680, 756}));
}

TEST_F(BootFlowTest, LoaderOpensTheCityChosenByTimeSelected) {
  struct Case {
    int time_selected;
    const char* expected;  // scene after loading; "Loading" when nothing loads
  };
  world.scenes().addScene("Loading", sceneOf({object("Loader", {{{"type", "Loading"}, {"loading_levels", true}}})}));
  // 0 and 1 share a city; 3 and -1 lie on either side of the accepted values and must leave the
  // loader where it is.
  for (const Case c : {Case{0, "City_1"}, Case{1, "City_1"}, Case{2, "City_2"}, Case{3, "Loading"},
                       Case{-1, "Loading"}}) {
    SCOPED_TRACE(c.time_selected);
    Controller::time_selected = c.time_selected;
    ASSERT_TRUE(world.loadSceneNow("Loading"));
    run(0.15f);
    EXPECT_EQ(world.sceneName(), "Loading");
    // Polls every 3 frames for at most 900 frames, or 15 s. The cases that load nothing use up the
    // whole limit, which is what shows that no late load happens.
    for (int i = 0; i < 300 && world.sceneName() == "Loading"; ++i) run(0.05f);
    EXPECT_EQ(world.sceneName(), c.expected);
  }
}

TEST_F(BootFlowTest, LoaderWithBothFlagsLoadsTheMenuFirstThenTheCity) {
  world.scenes().addScene("Loading", sceneOf({object("Loader", {{{"type", "Loading"}, {"loading_levels", true}, {"loading_mainmenu", true}}})}));
  Controller::time_selected = 2;
  ASSERT_TRUE(world.loadSceneNow("Loading"));
  std::vector<std::string> seen;
  for (int i = 0; i < 600 && world.sceneName() != "City_2"; ++i) {
    world.frame(1 / 60.f);
    // Notes a scene only when the name changes, so the many frames spent in one scene leave a
    // single entry and the list gives the order of visits.
    if (seen.empty() || seen.back() != world.sceneName()) seen.push_back(world.sceneName());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "MainMenu", "City_2"}));
}

TEST_F(BootFlowTest, LoaderAsksAdsForTheBannerOnlyWhenTheAdManagerExists) {
  world.scenes().addScene("Loading", sceneOf({object("Loader", {{{"type", "Loading"}, {"loading_levels", true}}})}));
  // Starts as false so that the true expected below can only come from the loader.
  MusicPlayer::can_play_music = false;
  ASSERT_TRUE(world.loadSceneNow("Loading"));  // no "Ads": nothing happens, no error
  EXPECT_TRUE(MusicPlayer::can_play_music);
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);

  engine::Object* ads = world.createObject("Ads");
  ads->addComponent<AdsRecorder>();
  // Without this the next load would destroy the object along with the scene that is replaced.
  world.dontDestroyOnLoad(ads);
  ASSERT_TRUE(world.loadSceneNow("Loading"));
  // No frame has run since the load, so the banner request has to be made during the load itself.
  EXPECT_EQ(AdsRecorder::asked, (std::vector<std::string>{"Banner_Show"}));
  world.scenes().addScene("AdsOnLoad", sceneOf({object("A", {{{"type", "Loading_Ads_Show"}}})}));
  ASSERT_TRUE(world.loadSceneNow("AdsOnLoad"));
  world.frame(1 / 60.f);
  // The list was not cleared in between, so the banner entry is still the one from the earlier
  // load.
  EXPECT_EQ(AdsRecorder::asked, (std::vector<std::string>{"Banner_Show", "Interstitial_Show"}));
}

TEST_F(BootFlowTest, RestartLoaderOpensDayOrNightAfterOnePointTwoSeconds) {
  struct Case {
    int time_selected;
    const char* expected;
  };
  world.scenes().addScene("Restart", sceneOf({object("R", {{{"type", "Loading_Restart"}}})}));
  // Unlike the city loader, this one accepts values above 2: 7 still opens the night city, while
  // -1 opens nothing.
  for (const Case c : {Case{0, "City_Day"}, Case{1, "City_Day"}, Case{2, "City_Night"},
                       Case{7, "City_Night"}, Case{-1, "Restart"}}) {
    SCOPED_TRACE(c.time_selected);
    Controller::time_selected = c.time_selected;
    ASSERT_TRUE(world.loadSceneNow("Restart"));
    // 69 frames are 1.15 s and the 6 that follow make 1.25 s, which brackets the 1.2 s delay from
    // both sides.
    run(1.15f);
    EXPECT_EQ(world.sceneName(), "Restart");
    run(0.1f);
    EXPECT_EQ(world.sceneName(), c.expected);
  }
}

TEST_F(BootFlowTest, SettingsButtonOpensOnePanelAndPlayOpensTheShowroom) {
  world.scenes().addTemplate("Panel", object("Panel"));
  world.scenes().addScene("Menu", sceneOf({object("Menu", {{{"type", "MainMenu"}, {"settings", "Panel"}}})}));
  MusicPlayer::can_play_music = false;
  ASSERT_TRUE(world.loadSceneNow("Menu"));
  world.frame(1 / 60.f);
  EXPECT_TRUE(MusicPlayer::can_play_music);
  auto* menu = world.find("Menu")->getComponent<MainMenu>();
  menu->Button_Settings();
  menu->Button_Settings();
  // The template is called "Panel", but the opened copy is looked up as "Settings"; a count of 1
  // shows the second press added no other.
  EXPECT_EQ(world.findAll("Settings").size(), 1u);
  EXPECT_EQ(Sound_Player::audio, "click");
  menu->Button_Play();
  // The scene change asked for by the button is complete after this one frame.
  world.frame(1 / 60.f);
  EXPECT_EQ(world.sceneName(), "Vehicle_Selection");
}

TEST_F(BootFlowTest, EscapeQuitsOnlyWhereAllowed) {
  for (bool allowed : {false, true}) {
    // A world of its own for each pass, so a quit request or held key cannot carry over to the
    // next.
    engine::World w;
    w.scenes().addScene("S", sceneOf({object("SC", {{{"type", "SceneController"}, {"ExitGameWhenPressEsc", allowed}}})}));
    ASSERT_TRUE(w.loadSceneNow("S"));
    // Input is opened first, then the key is set, and only then does the frame run in which the
    // scene's behaviour can see it.
    w.input().beginFrame();
    w.input().setKey(engine::Key::Escape, true);
    w.frame(1 / 60.f);
    EXPECT_EQ(w.app().quitRequested(), allowed);
  }
}

}  // namespace

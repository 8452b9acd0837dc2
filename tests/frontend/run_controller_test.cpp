// The in-city run controller: the interstitial and the shots-fired alert of
// GamePlay_Controller, the once-per-process information panel of Info, and
// the saved-display resolution of PixelQualityScale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "damage/life_bar.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/gameplay_controller.h"
#include "frontend/info.h"
#include "frontend/pixel_quality_scale.h"
#include "state/shared_state.h"

using json = nlohmann::json;

namespace {

// Runs GamePlay_Controller, Info and PixelQualityScale in tiny scenes built as JSON in code.
// runScene() adds an "Ads" object with this recorder and the templates the components name, so a
// test can see both the message sent and the object that appeared. open() loads such a scene and
// runs its first frame, and frames() carries on from there. Much of the state under test is
// static, so SetUp() resets it before each test, and a test that needs other starting values sets
// them before open().
class RunAdsRecorder : public engine::Behaviour {
 public:
  // Static, so tests read it without finding the object and it carries over from one scene to the
  // next; SetUp() has to empty it.
  static inline std::vector<std::string> asked;
  void Interstitial_Show() { asked.push_back("Interstitial_Show"); }
};
// Registration lets scene data create the type by its name and lets the method be found by name.
ENGINE_REGISTER(RunAdsRecorder) { t.method("Interstitial_Show", &RunAdsRecorder::Interstitial_Show); }

json object(const std::string& name, json components = json::array()) {
  // nlohmann::json turns a list of pairs that each begin with a string into an object, so this is
  // a JSON object and not an array.
  return {{"name", name}, {"components", components}};
}

json runScene(std::vector<json> objects) {
  // The list is a by-value parameter, so the caller's objects stay unchanged.
  objects.push_back(object("Ads", {{{"type", "RunAdsRecorder"}}}));
  // The keys are the names components refer to, while the objects inside have names of their own:
  // "Backdrop" in scene data shows up in the world as "Interstitial_Backdrop".
  return {{"objects", objects},
          {"templates",
           {{"Backdrop", object("Interstitial_Backdrop")}, {"InfoPanel", object("Info_Panel")}}}};
}

class RunControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
    RunAdsRecorder::asked.clear();
    // The starting display matters to the resolution tests: it is the size that gets saved when
    // the saved one is unusable.
    world.app().setDisplay({2400, 1080});
  }
  void open(const std::string& name, json scene) {
    world.scenes().addScene(name, scene);
    ASSERT_TRUE(world.loadSceneNow(name));
    // The first frame is already spent when open() returns, so tests can check start behaviour
    // straight away.
    world.frame(kFrame);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.input().beginFrame();
      world.frame(kFrame);
    }
  }
  static constexpr float kFrame = 1.0f / 60.0f;
  engine::World world;
};

json gameplay() {
  return object("GamePlay", {{{"type", "GamePlay_Controller"}, {"interstitial_background", "Backdrop"}}});
}

TEST_F(RunControllerTest, CityStartAsksForAnInterstitialOverItsBackdropAndRestoresLife) {
  // The three values are set to the opposite of what is expected below, so the checks can only
  // pass if the city start resets them.
  LifeBar::life = 0.0f;  // left dead through the pause menu
  GamePlay_Controller::shots_fired = true;
  GamePlay_Controller::shots_fired_alert = true;
  open("City", runScene({gameplay()}));
  EXPECT_EQ(RunAdsRecorder::asked, std::vector<std::string>{"Interstitial_Show"});
  EXPECT_NE(world.find("Interstitial_Backdrop"), nullptr);
  EXPECT_FLOAT_EQ(LifeBar::life, 100.0f);
  EXPECT_FALSE(GamePlay_Controller::shots_fired);
  EXPECT_FALSE(GamePlay_Controller::shots_fired_alert);
}

TEST_F(RunControllerTest, EachBulletRaisesTheAlertAndItsOwnSequenceClearsItOneSecondLater) {
  open("City", runScene({gameplay()}));
  GamePlay_Controller::shots_fired = true;
  frames(1);
  EXPECT_TRUE(GamePlay_Controller::shots_fired_alert);
  EXPECT_FALSE(GamePlay_Controller::shots_fired);  // the request is consumed
  frames(30);                                      // 0.5 s: a second bullet
  GamePlay_Controller::shots_fired = true;
  frames(35);  // 1.1 s after the first bullet, 0.6 s after the second: the first
               // bullet's sequence has cleared the alert
  EXPECT_FALSE(GamePlay_Controller::shots_fired_alert);
  // Raised while the second bullet's sequence is still pending; that one falls due about 25 frames
  // into the 65 below.
  GamePlay_Controller::shots_fired = true;  // the next bullet raises it again
  frames(1);
  EXPECT_TRUE(GamePlay_Controller::shots_fired_alert);
  // 65 frames are about 1.08 s, enough for the third bullet's own second to run out as well.
  frames(65);
  EXPECT_FALSE(GamePlay_Controller::shots_fired_alert);
}

TEST_F(RunControllerTest, HoldingXStopsTimeAndReleasingItDoesNotRestoreIt) {
  open("City", runScene({gameplay()}));
  world.input().setKey(engine::Key::X, true);
  frames(1);
  EXPECT_EQ(world.time().timeScale, 0.0f);
  // Frames go on being driven while game time stands still, so the two that follow would show it
  // if the release set the scale back.
  world.input().setKey(engine::Key::X, false);
  frames(2);
  EXPECT_EQ(world.time().timeScale, 0.0f);
}

TEST_F(RunControllerTest, FirstInfoOfAProcessShowsThePanelLaterOnesAnInterstitial) {
  const json info = object("Info", {{{"type", "Info"}, {"_info", "InfoPanel"}, {"interstitial_background", "Backdrop"}}});
  open("City", runScene({info}));
  EXPECT_NE(world.find("Info_Panel"), nullptr);
  EXPECT_TRUE(RunAdsRecorder::asked.empty());
  open("City_Again", runScene({info}));
  // Loading the second scene removed the first panel, so finding none means that no new one was
  // made.
  EXPECT_EQ(world.find("Info_Panel"), nullptr);
  EXPECT_NE(world.find("Interstitial_Backdrop"), nullptr);
  EXPECT_EQ(RunAdsRecorder::asked, std::vector<std::string>{"Interstitial_Show"});
  // The counter goes up for both starts, not only for the one that showed the panel.
  EXPECT_EQ(Info::showed_number, 2);
}

// Calls the static rule directly, so no world is needed. In the last case 100 / 1000 truncates to
// 0 and is raised to 1.
TEST(PixelQualityScaleRule, DividesTruncatesAndNeverDropsBelowOnePixel) {
  struct Case {
    engine::Resolution saved;
    float quality;
    engine::Resolution expected;
  };
  const Case cases[] = {
      {{2400, 1080}, 1.5f, {1600, 720}},
      {{1920, 1080}, 1.3f, {1476, 830}},  // 1476.9, 830.7 truncated
      {{2400, 1080}, 0.0f, {2400, 1080}},  // 0 or less acts as 1
      {{2400, 1080}, -2.0f, {2400, 1080}},
      {{100, 50}, 1000.0f, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelQualityScale::scaled(c.saved, c.quality), c.expected) << "quality " << c.quality;
  }
}

TEST_F(RunControllerTest, PixelQualityAppliesTheSavedDisplayAndLogsIt) {
  world.prefs().setInt("screenresolutionWid", 2400);
  world.prefs().setInt("screenresolutionHi", 1080);
  world.app().setDisplay({1280, 720});  // a later run on another display keeps the saved size
  open("City", runScene({object("PQS", {{{"type", "PixelQualityScale"}, {"ResolutionQuality", 1.5}}})}));
  // 2400 / 1.5 and 1080 / 1.5, taken from the saved size; the current 1280x720 would have given
  // 853x480.
  EXPECT_EQ(world.app().resolution(), (engine::Resolution{1600, 720}));
  EXPECT_TRUE(world.app().fullscreen());
  EXPECT_TRUE(engine::Log::contains("Resolution: Width: 1600Height: 720"));
  auto* pqs = world.find("PQS")->getComponent<PixelQualityScale>();
  // Keeps the size before the division.
  EXPECT_EQ(pqs->start_current_resolution, (engine::Resolution{2400, 1080}));
}

TEST_F(RunControllerTest, PixelQualitySavesTheDisplayWhenTheKeysAreMissingOrNotPositive) {
  // One unusable key is enough for the current display, 2400x1080, to be used; divided by 2 that
  // gives the 1200x540 expected below.
  world.prefs().setInt("screenresolutionWid", 0);  // damaged: counts as missing
  world.prefs().setInt("screenresolutionHi", 1080);
  open("City", runScene({object("PQS", {{{"type", "PixelQualityScale"}, {"ResolutionQuality", 2}}})}));
  EXPECT_EQ(world.prefs().getInt("screenresolutionWid"), 2400);
  EXPECT_EQ(world.prefs().getInt("screenresolutionHi"), 1080);
  EXPECT_EQ(world.app().resolution(), (engine::Resolution{1200, 540}));
}

}  // namespace

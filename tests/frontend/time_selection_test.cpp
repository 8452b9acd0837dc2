// The day or night choice on its scene file: the selector, the saved key,
// next and back, and the night city's unlock button.
#include "frontend/controller.h"
#include "frontend/sound_player.h"
#include "frontend/time_selection_button_unlock.h"
#include "menu_fixture.h"

namespace {

using menutest::AdsProbe;
using menutest::MenuTest;

class TimeSelectionTest : public MenuTest {
 protected:
  void open() {
    ASSERT_TRUE(world.loadSceneNow("TimeSelection")) << errorText();
    frames(1);
  }
  engine::Vec3 local(const char* name) { return world.find(name)->localPosition(); }
};

TEST_F(TimeSelectionTest, OpensOnTheDayCityEvenIfNightWasChosenBefore) {
  Controller::time_selected = 2;
  open();
  EXPECT_EQ(Controller::time_selected, 1);
  EXPECT_EQ(local("Selector"), local("Button_Day"));
  EXPECT_EQ(world.prefs().getInt("time_selected"), 1);
}

TEST_F(TimeSelectionTest, TheButtonsChooseMoveTheSelectorAndSaveTheChoice) {
  struct Case {
    const char* button;
    int time_selected;
    const char* selected;
  };
  TimeSelection_Button_Unlock::city_2_unlocked = true;  // the night button uncovered
  open();
  frames(1);
  for (const Case c : {Case{"Button_Night", 2, "Button_Night"}, Case{"Button_Day", 1, "Button_Day"},
                       Case{"Button_Night", 2, "Button_Night"}}) {
    SCOPED_TRACE(c.button);
    Sound_Player::audio = "idle";
    press(c.button);
    EXPECT_EQ(Controller::time_selected, c.time_selected);
    EXPECT_EQ(Sound_Player::audio, "click");
    frames(1);
    EXPECT_EQ(local("Selector"), local(c.selected));
    EXPECT_EQ(world.prefs().getInt("time_selected"), c.time_selected);
  }
  // Any other value leaves the selector where it is; the key copies it anyway.
  Controller::time_selected = 5;
  frames(1);
  EXPECT_EQ(local("Selector"), local("Button_Night"));
  EXPECT_EQ(world.prefs().getInt("time_selected"), 5);
}

TEST_F(TimeSelectionTest, NextOpensTheLoaderAndBackTheShowroom) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case c : {Case{"Button_Next", "Loading"}, Case{"Button_Back", "Vehicle_Selection"}}) {
    SCOPED_TRACE(c.button);
    open();
    Sound_Player::audio = "idle";
    press(c.button);
    EXPECT_EQ(Sound_Player::audio, "click");
    frames(1);
    EXPECT_EQ(world.sceneName(), c.scene);
  }
}

TEST_F(TimeSelectionTest, TheNightCityIsLockedUntilARewardThenForTheRestOfTheProcess) {
  open();
  // The unlock button covers the night button: a tap there goes to it.
  const engine::ui::Rect night = engine::ui::screenRect(*world.find("Button_Night"));
  EXPECT_EQ(engine::ui::pointAt(world, night.center())->name(), "Night_Unlock");

  ads();
  press("Night_Unlock");
  EXPECT_TRUE(TimeSelection_Button_Unlock::city_2_selected);
  EXPECT_EQ(AdsProbe::asked, (std::vector<std::string>{"ShowVideo"}));
  frames(5);
  EXPECT_TRUE(active("Night_Unlock"));  // no reward yet

  // The ad manager's reward for the night city.
  TimeSelection_Button_Unlock::city_2_selected = false;
  TimeSelection_Button_Unlock::city_2_unlocked = true;
  frames(1);
  EXPECT_FALSE(active("Night_Unlock"));
  frames(1);
  EXPECT_EQ(world.findAll("Night_Unlock").size(), 0u);
  EXPECT_NE(engine::ui::pointAt(world, night.center()), nullptr);
  EXPECT_EQ(engine::ui::pointAt(world, night.center())->name(), "Button_Night");

  // Coming back later in the process: gone in the first frame, never drawn.
  world.loadSceneNow("MainMenu");
  world.loadSceneNow("TimeSelection");
  EXPECT_TRUE(active("Night_Unlock"));  // built from the file...
  frames(1);
  EXPECT_FALSE(active("Night_Unlock"));  // ...and hidden before the first frame is drawn
}

TEST_F(TimeSelectionTest, UnlockWithoutAnAdManagerOnlyRemembersTheRequest) {
  open();
  press("Night_Unlock");
  frames(1);
  EXPECT_TRUE(TimeSelection_Button_Unlock::city_2_selected);
  EXPECT_FALSE(TimeSelection_Button_Unlock::city_2_unlocked);
  EXPECT_TRUE(active("Night_Unlock"));
  EXPECT_EQ(errors(), 0u) << errorText();
}

}  // namespace

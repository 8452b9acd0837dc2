// The settings panel of the main menu and the pause panel of a city, on the
// game's own scene files: schemes, sensitivity, music, pause and close.
#include "engine/ui/slider.h"
#include "frontend/button_close.h"
#include "frontend/controller.h"
#include "frontend/music_player.h"
#include "frontend/settings_controller.h"
#include "frontend/sound_player.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;

// Opens the two panels through the buttons a player would use, then compares the static settings,
// the saved preferences and what the panel shows. A press changes the settings at once, while
// ticks and control sets follow on the next frame, so tests run a frame before looking at them.
// Both panels share the paths under "Window", which lets shown() and slider() serve either one.
// Opening the pause panel leaves the time scale at 0, and a test that loops in the same world has
// to get it back to 1 before the next round.
class SettingsTest : public MenuTest {
 protected:
  engine::Object* openSettings() {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The result may therefore be null, and callers that rely on it
    // assert it themselves.
    EXPECT_TRUE(world.loadSceneNow("MainMenu")) << errorText();
    frames(1);
    press("Button_Settings");
    frames(1);
    return world.find("Settings");
  }
  engine::Object* openPause() {
    EXPECT_TRUE(world.loadSceneNow("City_1")) << errorText();
    seconds(0.3f);  // past the cover a city start puts up for its interstitial
    press("Button_Pause");
    frames(1);
    return world.find("Pause");
  }
  bool shown(engine::Object* panel, const char* path) {
    engine::Object* o = panel->findChild(path);
    EXPECT_NE(o, nullptr) << path;
    // Reads the object's own flag. A path that does not exist fails the test and counts as not
    // shown, so callers do not dereference null.
    return o && o->activeSelf();
  }
  // The city's driving sets sit in the car panel, hidden while on foot:
  // what ControlUpdate switches is which of them that panel shows.
  bool schemeShown(const char* name) {
    engine::Object* hud = world.find("Hud");
    engine::Object* set = hud ? hud->findDescendant(name) : nullptr;
    EXPECT_NE(set, nullptr) << name;
    // activeInHierarchy() would be false for both sets while the car panel around them is hidden,
    // so only the set's own flag tells them apart.
    return set && set->activeSelf();
  }
  engine::ui::Slider* slider(engine::Object* panel) {
    // Nothing is checked for null here; the caller needs a panel that has this layout.
    return panel->findChild("Window/Sensibility/Slider")->getComponent<engine::ui::Slider>();
  }
};

TEST_F(SettingsTest, SchemeButtonsSetTheSchemeSaveItAndMoveTheTicks) {
  struct Case {
    const char* button;
    int control;
    bool tick_buttons, tick_tilt;
  };
  engine::Object* panel = openSettings();
  ASSERT_NE(panel, nullptr);
  // Fresh install: on-screen buttons.
  EXPECT_TRUE(shown(panel, "Window/Controls/Button_Buttons/Tick"));
  EXPECT_FALSE(shown(panel, "Window/Controls/Button_Tilt/Tick"));
  // Each case starts from the other scheme, so each press has to change something: the fresh
  // install has buttons, then tilt, buttons and tilt again.
  for (const Case c : {Case{"Button_Tilt", 1, false, true}, Case{"Button_Buttons", 0, true, false},
                       Case{"Button_Tilt", 1, false, true}}) {
    SCOPED_TRACE(c.button);
    // Put back before each press, so a click left over from the previous one cannot satisfy the
    // check.
    Sound_Player::audio = "idle";
    press(c.button);
    EXPECT_EQ(Controller::control, c.control);
    EXPECT_EQ(world.prefs().getInt("control"), c.control);  // at once, not only next frame
    EXPECT_EQ(Sound_Player::audio, "click");
    frames(1);
    EXPECT_EQ(shown(panel, "Window/Controls/Button_Buttons/Tick"), c.tick_buttons);
    EXPECT_EQ(shown(panel, "Window/Controls/Button_Tilt/Tick"), c.tick_tilt);
  }
}

TEST_F(SettingsTest, AnUnknownSchemeLeavesTheTicksAsTheyWere) {
  engine::Object* panel = openSettings();
  // 7 is neither of the two schemes, so no tick matches it; the ticks stay, yet the value is still
  // saved.
  Controller::control = 7;
  frames(2);
  EXPECT_TRUE(shown(panel, "Window/Controls/Button_Buttons/Tick"));
  EXPECT_FALSE(shown(panel, "Window/Controls/Button_Tilt/Tick"));
  EXPECT_EQ(world.prefs().getInt("control"), 7);  // still copied every frame
}

TEST_F(SettingsTest, TheSliderOpensAtTheSensitivityAndDrivesItEveryFrame) {
  // Set before the panel opens, so the slider has to pick the value up and not show its own
  // default.
  Controller::sensibility = 1.5f;
  engine::Object* panel = openSettings();
  engine::ui::Slider* s = slider(panel);
  EXPECT_FLOAT_EQ(s->value, 1.5f);

  s->setValue(0.75f);
  frames(1);  // the same frame's step copies it
  EXPECT_FLOAT_EQ(Controller::sensibility, 0.75f);
  EXPECT_FLOAT_EQ(world.prefs().getFloat("sensibility"), 0.75f);

  // Saved every frame while the panel is open: a stray write is overwritten.
  world.prefs().setFloat("sensibility", 9.0f);
  frames(1);
  EXPECT_FLOAT_EQ(world.prefs().getFloat("sensibility"), 0.75f);

  // The step buttons move it like a finger would, within the slider's range.
  press("Button_Plus");
  frames(1);
  // One step is 0.25, so 0.75 becomes 1.0.
  EXPECT_FLOAT_EQ(Controller::sensibility, 1.0f);
  // Ten presses within one frame add up on the slider to 2.5, and its range cuts the sum off at
  // max_value. The twenty to the left end at min_value in the same way.
  for (int i = 0; i < 10; ++i) press("Button_Plus");
  frames(1);
  EXPECT_FLOAT_EQ(Controller::sensibility, s->max_value);
  for (int i = 0; i < 20; ++i) press("Button_Minus");
  frames(1);
  EXPECT_FLOAT_EQ(Controller::sensibility, s->min_value);
}

// At either end of its range the handle stays on its track and clear of the
// step buttons beside it, in both panels; it follows a finger dragged along.
TEST_F(SettingsTest, TheSliderHandleStaysInsideItsTrackInBothPanels) {
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "pause panel" : "settings panel");
    engine::Object* panel = pause ? openPause() : openSettings();
    ASSERT_NE(panel, nullptr);
    engine::ui::Slider* s = slider(panel);
    const engine::ui::Rect track = engine::ui::screenRect(*s->gameObject());
    const engine::ui::Rect minus = engine::ui::screenRect(*panel->findChild("Window/Sensibility/Button_Minus"));
    const engine::ui::Rect plus = engine::ui::screenRect(*panel->findChild("Window/Sensibility/Button_Plus"));
    // The comparisons below only make sense if the track really lies between the two buttons, so
    // this is asserted first.
    ASSERT_LE(minus.right(), track.left());
    ASSERT_GE(plus.left(), track.right());
    // 1.0 comes last on purpose for the drag that follows: it leaves the handle away from the left
    // end, with room to move 80 px that way.
    for (const float value : {s->min_value, s->max_value, 1.0f}) {
      SCOPED_TRACE(value);
      s->setValue(value);
      frames(1);
      const engine::ui::Rect handle = engine::ui::screenRect(*s->handle_rect.get());
      // The 0.01 px allows for rounding when the handle rests exactly on the end of the track.
      EXPECT_GE(handle.left(), track.left() - 0.01f);
      EXPECT_LE(handle.right(), track.right() + 0.01f);
      EXPECT_GE(handle.left(), minus.right());
      EXPECT_LE(handle.right(), plus.left());
    }
    // A finger on the handle that moves 80 px left carries the handle along.
    const engine::Vec2 from = engine::ui::screenRect(*s->handle_rect.get()).center();
    const engine::Vec2 to = from - engine::Vec2{80.0f, 0.0f};
    // Input has to be fed between beginFrame() and frame(). Down, move and up each get a frame of
    // their own and share pointer id 7, which makes them one finger.
    auto step = [&](auto feed) {
      world.input().beginFrame();
      feed(world.input());
      world.frame(kFrame);
    };
    step([&](engine::Input& in) { in.pointerDown(7, from); });
    step([&](engine::Input& in) { in.pointerMove(7, to); });
    step([&](engine::Input& in) { in.pointerUp(7, to); });
    frames(1);
    EXPECT_NEAR(engine::ui::screenRect(*s->handle_rect.get()).center().x, to.x, 0.5f);
    // The pause round leaves game time stopped; the drag above had to work in that state too.
    world.time().timeScale = 1.0f;
  }
}

TEST_F(SettingsTest, TheMusicButtonTogglesSavesAndMovesItsTick) {
  struct Case {
    int before, after;
    bool tick;
  };
  engine::Object* panel = openSettings();
  // Only 0 turns into 1; any other value, even 2 or -3, turns into 0. The tick is on for 0, which
  // stands for music on.
  for (const Case c : {Case{0, 1, false}, Case{1, 0, true}, Case{2, 0, true}, Case{-3, 0, true}}) {
    SCOPED_TRACE(c.before);
    MusicPlayer::music = c.before;
    press("Button_Music");
    EXPECT_EQ(MusicPlayer::music, c.after);
    EXPECT_EQ(world.prefs().getInt("music"), c.after);
    frames(1);
    EXPECT_EQ(shown(panel, "Window/Music/Button_Music/Tick"), c.tick);
  }
}

TEST_F(SettingsTest, PrivacyPolicyOnlyClicks) {
  engine::Object* panel = openSettings();
  Sound_Player::audio = "idle";
  press("Button_Privacy");
  frames(1);
  // The request still reads "click" after a frame because Boot was not loaded, so no sound player
  // has taken it and set it back to "idle".
  EXPECT_EQ(Sound_Player::audio, "click");
  // The same object and not merely one of that name: the panel was neither closed nor opened
  // again.
  EXPECT_EQ(world.find("Settings"), panel);
  EXPECT_EQ(world.sceneName(), "MainMenu");
  EXPECT_EQ(errors(), 0u) << errorText();
}

TEST_F(SettingsTest, TheMenuSettingsPanelNeverTouchesGameTime) {
  for (const char* closer : {"Button_X", "Button_Done"}) {
    SCOPED_TRACE(closer);
    openSettings();
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
    // 0.5 differs from both the paused 0 and the normal 1, so a closer that wrote either of them
    // would be noticed.
    world.time().timeScale = 0.5f;  // whatever it is, closing leaves it
    press(closer);
    frames(1);
    EXPECT_FALSE(active("Settings"));
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.5f);
    // openSettings() does not reset it, and the next round begins by expecting 1.
    world.time().timeScale = 1.0f;
  }
}

TEST_F(SettingsTest, PressingPauseTwiceOpensOnePanelAndStopsGameTime) {
  ASSERT_TRUE(world.loadSceneNow("City_1")) << errorText();
  frames(1);
  press("Button_Pause");
  // Comes before the first panel has had a frame, so the guard against a second one cannot wait
  // for the next frame.
  press("Button_Pause");  // same frame
  frames(1);
  press("Button_Pause");  // a later frame
  frames(1);
  EXPECT_EQ(world.findAll("Pause").size(), 1u);
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
  // The frame was still driven with 1/60 s; the time scale of 0 is what makes the game's step 0.
  EXPECT_FLOAT_EQ(world.time().deltaTime, 0.0f);
}

TEST_F(SettingsTest, EachWayOutOfThePausePanelRestartsGameTime) {
  struct Case {
    const char* button;
    const char* scene_after;
  };
  // Each round loads City_1 afresh through openPause(), so the ways out do not affect one another.
  for (const Case c : {Case{"Button_Continue", "City_1"}, Case{"Button_X", "City_1"},
                       Case{"Button_MainMenu", "Loading_MainMenu"}}) {
    SCOPED_TRACE(c.button);
    ASSERT_NE(openPause(), nullptr);
    ASSERT_FLOAT_EQ(world.time().timeScale, 0.0f);
    Sound_Player::audio = "idle";
    press(c.button);
    // Checked before any frame runs: the press itself has to restart time.
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
    EXPECT_EQ(Sound_Player::audio, "click");
    frames(1);
    // One frame after Button_MainMenu the loader scene is current, not yet the main menu.
    EXPECT_EQ(world.sceneName(), c.scene_after);
    EXPECT_FALSE(active("Pause"));
  }
}

TEST_F(SettingsTest, ClosingThePausePanelThroughButtonCloseLeavesTheGamePaused) {
  engine::Object* panel = openPause();
  ASSERT_NE(panel, nullptr);
  engine::Object* deep = panel->findChild("Window/Music");
  // Placed two levels below the panel to show that Button_Close takes away the whole panel and not
  // just the object above it.
  auto* closer = world.createObject("Close_Here", deep)->addComponent<Button_Close>();
  closer->Button_Pressed();
  frames(1);
  EXPECT_FALSE(active("Pause"));
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
  // The pause button opens a new panel, whose continue gets the game going.
  press("Button_Pause");
  frames(1);
  press("Button_Continue");
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
}

TEST_F(SettingsTest, ChangingTheSchemeInThePausePanelSwapsTheCityControlsWhilePaused) {
  ASSERT_NE(openPause(), nullptr);
  EXPECT_TRUE(schemeShown("Controls_Buttons"));
  EXPECT_FALSE(schemeShown("Controls_Tilt"));
  // The swap has to work without game time: the scale is 0 throughout, so anything waiting on
  // deltaTime would not move.
  press("Button_Tilt");
  frames(1);
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
  EXPECT_FALSE(schemeShown("Controls_Buttons"));
  EXPECT_TRUE(schemeShown("Controls_Tilt"));
  press("Button_Buttons");
  frames(1);
  EXPECT_TRUE(schemeShown("Controls_Buttons"));
  EXPECT_FALSE(schemeShown("Controls_Tilt"));
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
}

TEST_F(SettingsTest, ControlUpdateShowsTheSetOfTheSavedSchemeWhenTheCityStarts) {
  // Set before the load, so the city has to choose the set at its start, with no change of scheme
  // to react to.
  Controller::control = 1;
  ASSERT_TRUE(world.loadSceneNow("City_2")) << errorText();
  frames(1);
  EXPECT_FALSE(schemeShown("Controls_Buttons"));
  EXPECT_TRUE(schemeShown("Controls_Tilt"));
}

}  // namespace

// The scripted click-through of the menus, headless: boot, main menu,
// settings (scheme, slider, music off), the showroom up to a locked vehicle,
// the day or night choice and the loader; then what the saved preferences
// say, and what a second start of the game reads back from them.
#include "../game_process.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;

// Values traced through the script: two presses of Button_Plus take sensibility from 1.0 to 1.5,
// and control goes from 0 to 1 with Button_Tilt. The music value runs the other way from what its
// name suggests, 0 while music plays and 1 once it is off. The arrows walk the showroom 1 to 5,
// back to 3, then back to 1, so the final choice is a vehicle that shows Button_Next; ending on 3
// or 5 would leave Button_Unlock in its place and the script could not go on to TimeSelection.
const char* const kClickThrough = R"(# boot: the main menu opens 3 s after start
wait 3.2
expect scene MainMenu
expect field Controller.control == 0
expect field Controller.sensibility == 1.0
expect field MusicPlayer.music == 0
# settings: tilt, the slider up two steps, music off
press Button_Settings
frames 1
expect object Settings exists
press Button_Tilt
press Button_Plus
frames 1
press Button_Plus
press Button_Music
frames 2
expect field Controller.control == 1
expect field Controller.sensibility == 1.5
expect field MusicPlayer.music == 1
expect pref control == 1
expect pref sensibility == 1.5
expect pref music == 1
press Button_Done
frames 1
expect object Settings absent
# the showroom always opens on vehicle 1, which is never locked
press Button_Play
frames 2
expect scene Vehicle_Selection
expect field Player_Vehicle_Creator.vehicle_selected == 1
expect field Player_Vehicle_Creator.number_of_vehicles == 10
wait 0.2
expect object Button_Next exists
expect object Button_Unlock absent
expect pref locker_vehicle_5 == 0
# arrows to vehicle 5: locked, so the unlock button replaces the next button
press Button_Right
frames 1
press Button_Right
frames 1
press Button_Right
frames 1
press Button_Right
wait 0.3
expect field Player_Vehicle_Creator.vehicle_selected == 5
expect pref vehicle_selected == 5
expect object Car_Idle exists
expect object Button_Next absent
expect object Button_Unlock exists
expect field Locker_Vehicles_RewardedVIdeo.locked_enabled == false
# vehicle 3 is lockable for both displays
press Button_Left
frames 1
press Button_Left
wait 0.3
expect pref vehicle_selected == 3
expect object Button_Unlock exists
expect object Locker_Badge exists
# back to vehicle 1 and on
press Button_Left
frames 1
press Button_Left
wait 0.3
expect object Button_Next exists
press Button_Next
frames 2
expect scene TimeSelection
expect field Controller.time_selected == 1
expect object Night_Unlock exists
expect pref time_selected == 1
press Button_Day
press Button_Next
frames 2
expect scene Loading
wait 1.5
expect scene City_1
expect object Car_Idle exists
expect object Player_Position exists
)";

// Checks one run from three sides: the expectations inside the script, the audio events in the
// trace and the preferences left behind. The script makes 18 presses, so the click count below is
// a lower bound and not an exact tally.
TEST_F(GameProcess, ClickingThroughTheMenusSavesWhatTheMenusChose) {
  const GameResult r = run("--headless", kClickThrough);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Every press was heard, and the music never started again once off.
  EXPECT_GE(count(r, "audio", "clip", "click"), 15);
  // One start, not none: the music plays from the main menu until Button_Music turns it off.
  EXPECT_EQ(count(r, "audio", "clip", "menu_music"), 1);

  // The assertion ends the test when there is no object to read, so the lookups below always have
  // one to index.
  const auto prefs = savedPrefs();
  ASSERT_TRUE(prefs.is_object()) << "no preferences file";
  const auto& ints = prefs["ints"];
  EXPECT_EQ(ints["control"], 1);
  EXPECT_EQ(ints["music"], 1);
  EXPECT_EQ(ints["vehicle_selected"], 1);  // the last arrow choice
  // It is already 1 when TimeSelection opens, and Button_Day keeps it there.
  EXPECT_EQ(ints["time_selected"], 1);
  // Vehicle 1 holds 0 too although it is never locked, so 0 alone does not mean a vehicle is
  // unavailable. The range matches number_of_vehicles, and the check after the loop pins its upper
  // end.
  for (int v = 1; v <= 10; ++v) EXPECT_EQ(ints["locker_vehicle_" + std::to_string(v)], 0) << v;
  EXPECT_FALSE(ints.contains("locker_vehicle_11"));
  EXPECT_FLOAT_EQ(prefs["floats"]["sensibility"].get<float>(), 1.5f);
}

// Both runs belong to one test and nothing clears the preferences between them, so the second
// reads what the first wrote.
TEST_F(GameProcess, ASecondStartReadsTheSavedSettingsBack) {
  // Asserted, because every value expected of the second run depends on the first one finishing
  // its script.
  ASSERT_EQ(run("--headless", kClickThrough).exit_code, 0);
  const GameResult again = run("--headless",
                        "wait 3.2\n"
                        "expect scene MainMenu\n"
                        "expect field Controller.control == 1\n"
                        "expect field Controller.sensibility == 1.5\n"
                        "expect field MusicPlayer.music == 1\n"
                        "press Button_Settings\n"
                        "frames 2\n"
                        "expect pref sensibility == 1.5\n"
                        "press Button_Play\n"
                        "frames 2\n"
                        "expect field Player_Vehicle_Creator.vehicle_selected == 1\n"
                        "expect pref vehicle_selected == 1\n"
                        "quit\n");
  EXPECT_EQ(again.exit_code, 0) << again.output;
  // Music saved off: the game starts silent.
  EXPECT_EQ(count(again, "audio", "clip", "menu_music"), 0);
}

// The counterpart of the second start: with nothing saved, control is 0, sensibility 1.0 and the
// music starts once.
TEST_F(GameProcess, AFreshInstallStartsWithButtonsSensitivityOneAndMusic) {
  const GameResult r = run("--headless",
                    "wait 3.2\n"
                    "expect scene MainMenu\n"
                    "expect field Controller.control == 0\n"
                    "expect field Controller.sensibility == 1.0\n"
                    "expect field MusicPlayer.music == 0\n"
                    "expect field MusicPlayer.can_play_music == true\n"
                    "quit\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count(r, "audio", "clip", "menu_music"), 1);
}

// The message carries the script's line number, counted from 1: the failing press is the tenth
// line, after four arrow presses from vehicle 1 to 5. Adding or removing a step before it changes
// the number expected below.
TEST_F(GameProcess, AStepThatIsNotThereFailsTheRunAndNamesIt) {
  // Vehicle 5 is locked: its next button is hidden, so pressing it fails.
  const GameResult r = run("--headless --scene Vehicle_Selection",
                    "frames 2\npress Button_Right\nframes 1\npress Button_Right\nframes 1\n"
                    "press Button_Right\nframes 1\npress Button_Right\nwait 0.3\npress Button_Next\n");
  // A failed step must show in the exit code, since the other tests rely on 0 to mean that their
  // scripts' expectations held.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("script.txt:10: no active object named 'Button_Next'"), std::string::npos)
      << r.output;
}

}  // namespace

// The game played by touch alone, as on a phone (--mobile, in a window under
// Xvfb): from the main menu (the boot scene before it takes no input) through
// the menus to the city and its pause panel with taps only. No key, no press
// by name, no mouse: every step is a finger on the element's place on screen,
// hit-tested like a real touch, so a menu step that only a key could do, or a
// button covered by another element, fails the run. A small window and 50 ms
// frame steps keep the software renderer's share short.
#include "../game_process.h"
#include "screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;

const char* const kTapThrough = R"(frames 2
expect scene MainMenu
tap Button_Settings
frames 2
expect object Settings exists
tap Button_Tilt
frames 2
expect field Controller.control == 1
tap Button_Buttons
frames 2
expect field Controller.control == 0
tap Button_Done
frames 2
expect object Settings absent
tap Button_Play
frames 2
expect scene Vehicle_Selection
wait 0.3
tap Button_Right
wait 0.3
expect field Player_Vehicle_Creator.vehicle_selected == 2
tap Button_Left
wait 0.3
expect field Player_Vehicle_Creator.vehicle_selected == 1
tap Button_Next
frames 2
expect scene TimeSelection
tap Button_Day
frames 1
tap Button_Next
frames 2
expect scene Loading
wait 1.5
expect scene City_1
wait 0.5
tap Button_Pause
frames 2
expect timescale == 0
expect object Button_Continue exists
tap Button_Continue
frames 2
expect timescale > 0
)";

TEST_F(GameProcess, TheMenusAndTheCityPlayByTapsAlone) {
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for --mobile";
  const GameResult r = run(std::string("--mobile --windowed --resolution 672x378 --frame-time 0.05 --seed 3 --scene MainMenu --ads-config ") +
                               STREETHEAT_ASSETS_DIR + "/config/ads_no_fill.json",
                           std::string(kTapThrough) + "quit\n", "xvfb-run -a -s '-screen 0 1600x900x24'");
  if (r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no window available: " << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Each tap went down on the element it aimed at (the lift names it).
  int taps = 0, on_target = 0;
  for (const auto& line : r.trace) {
    if (line.value("kind", "") != "script" || line.value("do", "") != "tap up") continue;
    ++taps;
    if (line.contains("pressed") && line["pressed"].is_string()) ++on_target;
  }
  EXPECT_EQ(taps, 12);
  EXPECT_EQ(on_target, taps) << "a tap that hit nothing";
}

}  // namespace

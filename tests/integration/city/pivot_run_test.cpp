// The camera pivot in the city, as a player meets it: the props it looks at
// are there, the camera stops in front of the shop fronts behind the
// character and swings free over the avenue, and the pause panel keeps time
// stopped until Continue. Screenshots from the pivot under Xvfb: on foot by
// day and by night, at a shop door and at the park's target range.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../game_process.h"
#include "../menus/screenshot_check.h"

using gamerun::GameResult;

namespace {

namespace fs = std::filesystem;

class PivotRun : public gamerun::GameProcess {};

// The character stands on a shop sidewalk 1.5 m in front of the facade,
// facing along it. The right stick turns the pivot 160 degrees a second:
// 0.5625 s is a quarter turn, which swings the camera into the facade.
TEST_F(PivotRun, TheCameraStopsAtTheWallBehindTheCharacterAndPauseKeepsTimeStopped) {
  const std::string script =
      "wait 0.5\n"
      "expect scene City_1\n"
      "expect object \"Door (1)\" exists\n"
      "expect object \"Door (3)\" exists\n"
      "expect object \"Target_Range (1)\" exists\n"
      "expect object \"Wall_Fan (1)\" exists\n"
      "expect object \"Turning_Sign (1)\" exists\n"
      "expect active \"CamPivot/Main Camera\"\n"
      "press Button_OK\n"
      "teleport Player -9 0.2 -17.5\n"
      "wait 1\n"
      "expect distance CamPivot Player < 2\n"
      "expect distance CamPivot \"CamPivot/Main Camera\" > 3\n"
      // Orbit into the facade: the camera stops in front of it ...
      "axis rightx -1 0.5625\n"
      "wait 1\n"
      "expect distance CamPivot \"CamPivot/Main Camera\" < 2\n"
      // ... and is free again over the street.
      "axis rightx 1 1.125\n"
      "wait 1.5\n"
      "expect distance CamPivot \"CamPivot/Main Camera\" > 3\n"
      // Pause on foot: nothing lifts it for 5 s, not even L; Continue does.
      "press Button_Pause\n"
      "frames 2\n"
      "expect timescale == 0\n"
      "wait 5\n"
      "expect timescale == 0\n"
      "key L press\n"
      "frames 3\n"
      "expect timescale == 0\n"
      "press Button_Continue\n"
      "frames 2\n"
      "expect timescale == 1\n"
      "wait 1\n"
      "expect timescale == 1\n";
  const GameResult r = run("--headless --scene City_1 --seconds 14", script);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

struct Shot {
  const char* file;
  const char* scene;
  const char* script;  // before the screenshot
};

// The character faces -X at the start; 0.5625 s of right stick turns the
// view a quarter, to +Z: towards the first shop door from its sidewalk and
// towards the park's targets from the firing line.
const Shot kShots[] = {
    {"OnFoot_Day", "City_1", "wait 0.5\npress Button_OK\nwait 1.5\n"},
    {"OnFoot_Night", "City_2", "wait 0.5\npress Button_OK\nwait 1.5\n"},
    {"OnFoot_Door_Day", "City_1",
     "wait 0.5\npress Button_OK\nteleport Player -12.3 0.2 -19.4\naxis rightx 1 0.5625\nwait 2\n"},
    {"OnFoot_Range_Day", "City_1",
     "wait 0.5\npress Button_OK\nteleport Player -206 0.2 246\naxis rightx 1 0.5625\nwait 2.5\n"},
};

void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.file; }

class PivotScreenshot : public gamerun::GameProcess, public ::testing::WithParamInterface<Shot> {};

TEST_P(PivotScreenshot, FromThePivotBehindTheCharacter) {
  const Shot& shot = GetParam();
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "no xvfb-run";
  const fs::path file = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots" / (std::string(shot.file) + ".png");
  const std::string script = std::string(shot.script) + "screenshot " + file.string() + "\nquit\n";
  const GameResult r = run(std::string("--windowed --frame-time 0.016666 --seed 3 --scene ") + shot.scene, script,
                           "xvfb-run -a -s '-screen 0 1600x900x24'");
  if (r.output.find("this build has no window") != std::string::npos ||
      r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no window here";
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const screenshot_check::ImageStats s = screenshot_check::measure(file);
  EXPECT_GT(s.luminance_spread, 12.0) << "nearly one brightness: a blank frame?";
  EXPECT_GT(s.colours, 150u) << "few colours: a blank frame?";
}

INSTANTIATE_TEST_SUITE_P(City, PivotScreenshot, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace

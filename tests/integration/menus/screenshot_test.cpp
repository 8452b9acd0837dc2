// Screenshots of every menu scene started on its own, in a window under Xvfb
// (software GL). Each one is checked for not being blank: the right size, a
// spread of brightness and many colours. Skipped where no window can be made
// (no xvfb-run, or a build without the renderer). The ones kept in
// docs/screenshots/ come from the tour through the boot scene with the
// banner (banner_tour_test.cpp).
#include "../game_process.h"
#include "screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
namespace fs = std::filesystem;

struct Shot {
  const char* file;    // the test's name
  const char* scene;   // --scene
  const char* script;  // before the screenshot
  const char* extra_args = "";
};

const Shot kShots[] = {
    {"MainMenu", "MainMenu", "frames 3\n"},
    {"MainMenu_Settings", "MainMenu", "frames 2\npress Button_Settings\nframes 3\n"},
    {"MainMenu_Portuguese", "MainMenu", "frames 2\npress Button_Settings\nframes 3\n", "--language Portuguese"},
    {"Vehicle_Selection", "Vehicle_Selection", "frames 2\nwait 0.3\n"},
    {"Vehicle_Selection_Locked", "Vehicle_Selection",
     "frames 2\npress Button_Right\nframes 1\npress Button_Right\nwait 0.3\n"
     "expect object Button_Unlock exists\nexpect object Locker_Badge exists\n"},
    {"Vehicle_Selection_Motorbike", "Vehicle_Selection",
     "frames 2\nset Player_Vehicle_Creator.vehicle_selected 10\npref locker_vehicle_10 int 1\nwait 0.3\n"
     "expect object Button_Next exists\n"},
    {"TimeSelection", "TimeSelection", "frames 3\n"},
    {"TimeSelection_Night", "TimeSelection",
     "set TimeSelection_Button_Unlock.city_2_unlocked true\nframes 2\npress Button_Night\nframes 2\n"
     "expect field Controller.time_selected == 2\n"},
    // Nothing loads for a value out of range, so the loader stays on screen.
    {"Loading", "Loading", "set Controller.time_selected 9\nframes 3\n"},
    {"Loading_MainMenu", "Loading_MainMenu", "frames 1\n"},
    {"City_Day", "City_1", "frames 20\n"},
    {"City_Night", "City_2", "frames 20\n"},
    {"City_Pause", "City_1", "frames 20\npress Button_Pause\nframes 3\n"},
};

// Test names show the file, not the bytes of the case.
void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.file; }

using screenshot_check::haveXvfb;
using screenshot_check::ImageStats;
using screenshot_check::measure;

class MenuScreenshot : public GameProcess, public ::testing::WithParamInterface<Shot> {
 protected:
  // Returns the game's output for checks of the caller's own.
  std::string takeAndCheck(const std::string& mode) {
    const Shot& shot = GetParam();
    const fs::path fresh = dir_ / "shot.png";
    const std::string script = std::string(shot.script) + "screenshot " + fresh.string() + "\nquit\n";
    const GameResult r = run(mode + " --windowed --frame-time 0.016666 --seed 3 --scene " + shot.scene + " " +
                                 shot.extra_args,
                             script, "xvfb-run -a -s '-screen 0 1600x900x24'");
    if (r.output.find("this build has no window") != std::string::npos ||
        r.output.find("Cannot open the game window") != std::string::npos) {
      skipped_ = true;
      return r.output;
    }
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(fs::exists(fresh)) << r.output;
    if (!fs::exists(fresh)) return r.output;
    const ImageStats s = measure(fresh);
    EXPECT_EQ(s.width, 1344);
    EXPECT_EQ(s.height, 756);
    EXPECT_GT(s.luminance_spread, 12.0) << "nearly one brightness: a blank frame?";
    EXPECT_GT(s.colours, 150u) << "few colours: a blank frame?";
    return r.output;
  }
  bool skipped_ = false;
};

TEST_P(MenuScreenshot, IsTakenInAWindowAndIsNotBlank) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for screenshots";
  const std::string out = takeAndCheck("");
  if (skipped_) GTEST_SKIP() << "no renderer available: " << out;
}

// The same shots through an OpenGL ES 3.0 context, as a phone gives (Mesa
// offers ES 3.x on the desktop): the shaders compile as GLSL ES and the
// renderer keeps to what ES has.
TEST_P(MenuScreenshot, IsTakenThroughGlesAndIsNotBlank) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for screenshots";
  const std::string out = takeAndCheck("--gles");
  if (skipped_) GTEST_SKIP() << "no renderer available: " << out;
  EXPECT_NE(out.find("GL ready (OpenGL ES"), std::string::npos) << "not an ES context:\n" << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuScreenshot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& info) { return std::string(info.param.file); });

TEST_F(GameProcess, AHeadlessRunRefusesAScreenshotWithAClearMessage) {
  const GameResult r = run("--headless --scene MainMenu", "frames 1\nscreenshot " + (dir_ / "x.png").string() + "\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("screenshots need a window"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

}  // namespace

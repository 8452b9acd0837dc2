// Bad command-line values and bad script lines, as a tester types them: each
// is refused before the run starts with one short message and exit code 2
// (never an abort, never a run that goes on).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "../game_process.h"
#include "../menus/screenshot_check.h"

using gamerun::GameResult;

namespace {

struct BadInput {
  const char* args;    // command line after --headless
  const char* script;  // script text, or "" for none
  const char* message; // what the output must say
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << "'" << c.args << "' script '" << c.script << "'"; }

class BadInputRun : public gamerun::GameProcess, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputRun, IsRefusedWithItsMessageAndExitCodeTwo) {
  const BadInput& c = GetParam();
  // A run that wrongly starts is stopped after 30 s (exit 124, not 2).
  const GameResult r = run(std::string("--headless ") + c.args, c.script, "timeout 30");
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Scene loaded"), std::string::npos) << "the run started:\n" << r.output;
}

const BadInput kCommandLines[] = {
    {"--seconds nan", "", "--seconds: expected a number of seconds from 0 to 604800, got 'nan'"},
    {"--seconds inf", "", "--seconds: expected a number of seconds from 0 to 604800"},
    {"--seconds -1", "", "--seconds: expected a number of seconds from 0 to 604800"},
    {"--seconds 1e300", "", "--seconds: expected a number of seconds from 0 to 604800"},
    {"--seconds 5s", "", "--seconds: expected a number of seconds from 0 to 604800"},
    {"--frames abc", "", "--frames: expected a whole number from 0 to 36288000, got 'abc'"},
    {"--frames 1.5", "", "--frames: expected a whole number from 0 to 36288000"},
    {"--frames -3", "", "--frames: expected a whole number from 0 to 36288000"},
    {"--frames 99999999999999999999999", "", "--frames: expected a whole number from 0 to 36288000"},
    {"--seed -1", "", "--seed: expected a whole number from 0 to 18446744073709551615"},
    {"--seed 18446744073709551616", "", "--seed: expected a whole number"},
    {"--frame-time nan", "", "--frame-time: expected seconds from 0.001 to 1, got 'nan'"},
    {"--frame-time 0", "", "--frame-time: expected seconds from 0.001 to 1"},
    {"--resolution 12by7", "", "--resolution: expected WxH"},
    {"--fps 45", "", "--fps"},
    {"--fps fast", "", "--fps"},
    {"--bogus", "", "--bogus"},
};

const BadInput kScriptLines[] = {
    {"", "wait abc\n", "script.txt:1: 'abc' is not a number"},
    {"", "wait -1\n", "script.txt:1: a wait takes zero seconds or more, up to 604800"},
    {"", "frames 1\ntilt a b c\n", "script.txt:2: 'a' is not a number"},
    {"", "tilt x 0 0\n", "script.txt:1: 'x' is not a number"},
    {"", "pref control int abc\n", "script.txt:1: 'abc' is not an int"},
    {"", "pref k int 12abc\nexpect pref k == 12\n", "script.txt:1: '12abc' is not an int"},
    {"", "pref k int 3000000000\n", "script.txt:1: '3000000000' is not an int"},
    {"", "pref k int 1.5\n", "script.txt:1: '1.5' is not an int"},
    {"", "pref s float 1e39\n", "script.txt:1: '1e39' is out of range"},
    {"", "frames 1.5x\n", "script.txt:1: '1.5x' is not a frame count"},
    {"", "frames -5\n", "script.txt:1: '-5' is not a frame count"},
    {"", "frames 1e300\n", "script.txt:1: '1e300' is not a frame count"},
    {"", "tap 10 nan\n", "script.txt:1: 'nan' is not a number"},
    {"", "teleport Car 0 1e39 0\n", "script.txt:1: '1e39' is out of range"},
    {"", "hold-key W -2\n", "script.txt:1: a key is held for zero seconds or more, up to 604800"},
    {"", "axis leftx 2\n", "script.txt:1: an axis value is between -1 and 1"},
    {"", "expect timescale == fast\n", "script.txt:1: 'fast' is not a number"},
    {"", "dance now\n", "script.txt:1: unknown command 'dance'"},
};

// Test names: the case's index (ctest lists them; the values print on failure).
std::string caseName(const ::testing::TestParamInfo<BadInput>& info) { return std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(CommandLine, BadInputRun, ::testing::ValuesIn(kCommandLines), caseName);
INSTANTIATE_TEST_SUITE_P(ScriptLine, BadInputRun, ::testing::ValuesIn(kScriptLines), caseName);

// A script's scene load that cannot be read fails the script at its line
// (exit 1, as a failed expectation), instead of a log line and a pass.
class ScriptRun : public gamerun::GameProcess {};

TEST_F(ScriptRun, ALoadOfAMissingSceneFailsTheScript) {
  const GameResult r = run("--headless --scene MainMenu", "frames 1\nload NoSuchScene\nframes 2\n");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("script.txt:2: cannot load scene 'NoSuchScene'"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// A copy of the game's assets with the main menu's scene file broken: the
// boot scene's move to the menu fails and nothing else can follow.
TEST_F(ScriptRun, ABrokenMenuSceneEndsAHeadlessRunWithExitOne) {
  const gamerun::fs::path assets = dir_ / "assets";
  gamerun::fs::copy(STREETHEAT_ASSETS_DIR, assets, gamerun::fs::copy_options::recursive);
  std::ofstream(assets / "scenes" / "MainMenu.json", std::ios::trunc) << "{\"objects\": [";
  const GameResult r = run("--headless --seconds 6 --assets " + assets.string(), {}, "timeout 60");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("The game cannot go on"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("MainMenu.json"), std::string::npos) << r.output;
}

// No display and no --headless: one line and exit 2, not a run into no window.
TEST_F(ScriptRun, WithoutADisplayTheGameSaysSoAndExitsTwo) {
  const GameResult r = run("--frames 5", {}, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60");
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_NE(r.output.find("No display to show the game window on: run with --headless"), std::string::npos)
      << r.output;
}

}  // namespace

namespace {

// The same broken menu in a window with a player watching (no script): the
// game shows a plain message instead of vanishing, and still exits 1.
TEST_F(ScriptRun, ABrokenMenuSceneShowsAPlayerTheMessageInAWindow) {
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  const gamerun::fs::path assets = dir_ / "assets", shot = dir_ / "failure.png";
  gamerun::fs::copy(STREETHEAT_ASSETS_DIR, assets, gamerun::fs::copy_options::recursive);
  std::ofstream(assets / "scenes" / "MainMenu.json", std::ios::trunc) << "{\"objects\": [";
  const GameResult r = run("--windowed --frame-time 0.016666 --seconds 4 --screenshot " + shot.string() +
                               " --assets " + assets.string(),
                           {}, "timeout 60 xvfb-run -a -s '-screen 0 1600x900x24'");
  if (r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no renderer available: " << r.output;
  // xvfb-run's own clean-up may fail when many virtual displays share the
  // machine; it then reports its exit code, not the game's.
  if (r.output.find("xvfb-run: problem while cleaning up") == std::string::npos) {
    EXPECT_EQ(r.exit_code, 1) << r.output;
  }
  EXPECT_NE(r.output.find("The game cannot go on"), std::string::npos) << r.output;
  ASSERT_TRUE(gamerun::fs::exists(shot)) << r.output;
  // The message screen is dark with light text: many pixels, few of them bright.
  const screenshot_check::ImageStats s = screenshot_check::measure(shot);
  EXPECT_GT(s.luminance_spread, 12.0) << "a blank frame: the message is not drawn";
}

}  // namespace

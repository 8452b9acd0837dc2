// Runs the game program headless, as a player or CI would, and reads its
// trace: boot, the 70 % resolution, the main menu 3 s after start, scripts.
#include <gtest/gtest.h>

#include <string>

#include "../game_process.h"

using gamerun::GameResult;
using nlohmann::json;

namespace {

// Hides the three-argument base run, so a test here can't forget --headless; it also gives up the
// command prefix, and with it a timeout.
class GameRun : public gamerun::GameProcess {
 protected:
  GameResult run(const std::string& args, const std::string& script = {}) {
    return GameProcess::run("--headless " + args, script);
  }
};

// 1344x756 is 0.7 x 1920 by 0.7 x 1080. The five seconds leave two to spare after the menu's
// three.
TEST_F(GameRun, BootScalesTheResolutionAndOpensTheMenuAfterThreeSeconds) {
  const GameResult r = run("--seconds 5");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const json* res = first(r, "resolution");
  // Stops here if the event is missing, since the next lines dereference the pointer.
  ASSERT_NE(res, nullptr) << r.output;
  EXPECT_EQ((*res)["width"], 1344);
  EXPECT_EQ((*res)["height"], 756);
  const json* menu = first(r, "scene", "MainMenu");
  ASSERT_NE(menu, nullptr) << r.output;
  // 0.05 s is three frames at 60 a second.
  EXPECT_NEAR((*menu)["time"].get<double>(), 3.0, 0.05);
}

TEST_F(GameRun, ScriptsSetStateAndCheckExpectations) {
  const GameResult ok = run("--scene Loading",
                     "set Controller.time_selected 2\nwait 1\nexpect scene City_2\n");
  EXPECT_EQ(ok.exit_code, 0) << ok.output;
  // The counterpart that must fail: it sets no time_selected and waits half as long. The
  // expectation is the script's second line, hence script.txt:2.
  const GameResult bad = run("--scene Loading", "wait 0.5\nexpect scene City_2\n");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.output.find("script.txt:2: expected scene 'City_2'"), std::string::npos) << bad.output;
}

// 1.75 is exact in binary, so == holds in all three places the value is read back.
TEST_F(GameRun, ScriptsWriteBehaviourFieldsAndReadThemBack) {
  // The settings panel copies its slider into the shared state and the saved
  // preferences every frame.
  const GameResult r = run("--scene MainMenu",
                           "frames 1\npress Button_Settings\nframes 1\n"
                           "set component Slider Slider.value 1.75\nframes 2\n"
                           "expect component Slider Slider.value == 1.75\n"
                           "expect field Controller.sensibility == 1.75\n"
                           "expect pref sensibility == 1.75\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const GameResult bad = run("--scene MainMenu", "frames 1\nset component Nobody Slider.value 1\n");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.output.find("no active object named 'Nobody'"), std::string::npos) << bad.output;
}

TEST_F(GameRun, PressingPlayInTheMenuOpensTheShowroom) {
  // No --scene, so the run goes through boot; 3.2 s is just past the menu's opening at 3 s.
  const GameResult r = run("", "wait 3.2\nexpect scene MainMenu\npress Button_Play\nframes 2\n"
                        "expect scene Vehicle_Selection\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(GameRun, BadCommandLinesAreRefused) {
  for (const char* args : {"--bogus", "--seed x", "--resolution 12by7", "--frames -3"}) {
    SCOPED_TRACE(args);
    const GameResult r = run(args);
    EXPECT_EQ(r.exit_code, 2) << r.output;
  }
  // The counter-check: a valid option must not be refused as well.
  EXPECT_EQ(run("--version").exit_code, 0);
  EXPECT_NE(run("--help").output.find("--headless"), std::string::npos);
}

TEST_F(GameRun, SameSeedSameTrace) {
  const GameResult a = run("--seconds 4 --seed 9");
  const GameResult b = run("--seconds 4 --seed 9");
  // Equal sizes come first because the loop indexes b by a's length. Only frame numbers are
  // compared, and each event must carry one: [] on a const json doesn't add a missing key.
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (size_t i = 0; i < a.trace.size(); ++i) EXPECT_EQ(a.trace[i]["frame"], b.trace[i]["frame"]);
}

}  // namespace

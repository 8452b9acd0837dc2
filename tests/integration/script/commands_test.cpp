// The game program driven by scripts the way a tester plays it: fingers at
// canvas points (what is on top takes them), the app sent to the background
// and back with the app-open advertisement, the pause panel stopping time in
// the city, held keys and sticks, objects by path, teleports of a rigid
// body, counts, and what the trace records of all that.
#include <fstream>

#include "../game_process.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
using gamerun::json;
namespace fs = std::filesystem;

// Canvas points of the game's layouts (1344 x 756, origin bottom-left):
constexpr const char* kPlay = "299 236";        // main menu: Button_Play's centre
constexpr const char* kEmpty = "900 500";       // main menu: nothing there
constexpr const char* kPause = "1266 678";      // city interface: Button_Pause
constexpr const char* kPanelClose = "1090 636"; // pause panel: Button_X
constexpr const char* kAdClose = "1183 670";    // test advertisement: TestAd_Close

// Gives one whole script line, line end included, so that it can be joined straight onto the
// literals around it: at("tap", kPlay) becomes "tap 299 236" and a newline.
std::string at(const char* command, const char* point) { return std::string(command) + " " + point + "\n"; }

// Picks the trace entries of one kind, in trace order. The pointers lead into r.trace, so r must
// outlive them and stay unchanged; a temporary result passed in here would leave them dangling.
std::vector<const json*> events(const GameResult& r, const std::string& kind) {
  std::vector<const json*> out;
  for (const auto& e : r.trace)
    if (e.value("kind", "") == kind) out.push_back(&e);
  return out;
}

// The miss is tapped first, while MainMenu is still open. After the hit another scene is loaded,
// where kEmpty would no longer mean an empty spot of the main menu.
TEST_F(GameProcess, ATapAtTheMainMenusPlayButtonOpensTheShowroomAndATapBesideItDoesNot) {
  const GameResult r = run("--headless",
                           "wait 3.2\n"
                           "expect scene MainMenu\n" +
                               at("tap", kEmpty) +
                               "frames 1\n"
                               "expect scene MainMenu\n" +
                               at("tap", kPlay) +
                               "frames 2\n"
                               "expect scene Vehicle_Selection\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The trace says what each finger went down on.
  std::vector<json> pressed;
  for (const json* e : events(r, "script"))
    if (e->value("do", "") == "tap up") pressed.push_back((*e)["pressed"]);
  // The whole list is compared, so the number and order of the taps count too: the tap at kEmpty
  // records null, the one at kPlay the button's path. Another tap in the script needs another
  // entry here.
  EXPECT_EQ(pressed, (std::vector<json>{nullptr, "Canvas/Button_Play"}));
}

// The same kPlay point is tapped twice: under the advertisement the scene must stay MainMenu, and
// after kAdClose it must change. The second tap proves that the first was covered and did not
// merely miss the button.
TEST_F(GameProcess, TheAppOpenAdShownOnComingBackTakesTheTapsUntilItIsClosed) {
  const fs::path ads = fs::path(STREETHEAT_SOURCE_DIR) / "tests/integration/ads/ads_e2e.json";
  const GameResult r = run("--headless --seed 3",
                           "wait 3.2\n"
                           "expect scene MainMenu\n"
                           "wait 6\n"  // past the app-open gate of the first show
                           "expect object TestAd_Screen absent\n"
                           "background\n"
                           "frames 2\n"
                           "foreground\n"
                           "frames 2\n"
                           "expect active TestAd_Screen\n"
                           "expect component TestAd_Screen TestAdScreen.format == \"app_open\"\n" +
                               at("tap", kPlay) +  // covered by the advertisement
                               "frames 2\n"
                               "expect scene MainMenu\n" +
                               at("tap", kAdClose) +
                               "frames 2\n"
                               "expect object TestAd_Screen absent\n" +
                               at("tap", kPlay) +
                               "frames 2\n"
                               "expect scene Vehicle_Selection\n",
                           "STREETHEAT_ADS_CONFIG=" + ads.string());
  ASSERT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(GameProcess, ADragAcrossTheShowroomTurnsTheCameraAndPathsFindTheButtons) {
  // Setting rotation_y to 0 right before the drag gives the last check a known start: 600 canvas
  // units to the right in 0.5 s must turn it by more than 20. The camera's path is quoted because
  // it holds a space.
  const GameResult r = run("--headless --scene Vehicle_Selection",
                           "frames 2\n"
                           "expect active Canvas/Button_Next\n"
                           "expect inactive Canvas/Locker_Badge\n"
                           "expect active \"Camera_Rig/Main Camera\"\n"
                           "set component Camera_Rig Vehicle_Selection_Camera.rotation_y 0\n"
                           "drag 400 400 1000 400 0.5\n"
                           "expect component Camera_Rig Vehicle_Selection_Camera.rotation_y > 20\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(GameProcess, ThePausePanelStopsTimeInTheCityAndClosingItStartsItAgain) {
  // The wait of 0.6 s outlasts the key held for 0.5 s and the stick held for 0.3 s, so both have
  // run out before the pause is tapped. The later wait of 0.5 s passes at time scale 0, so it must
  // not depend on scaled time, or the script would not get to the closing tap.
  const GameResult r = run("--headless --scene City_1",
                           "frames 3\n"
                           "expect scene City_1\n"
                           "expect timescale == 1\n"
                           "expect count Light == 1\n"
                           "expect count Camera == 1\n"
                           "expect count tag:MainCamera == 1\n"
                           "expect count name:Motorbike_Place == 1\n"
                           "expect count MeshRenderer >= 44\n"
                           "expect active Hud/Button_Pause\n"
                           "hold-key Up 0.5\n"
                           "axis leftx 0.8 0.3\n"
                           "axis righty -0.5\n"
                           "wait 0.6\n" +
                               at("tap", kPause) +
                               "frames 2\n"
                               "expect active Pause\n"
                               "expect timescale == 0\n"
                               "wait 0.5\n"
                               "expect timescale == 0\n" +
                               at("tap", kPanelClose) +
                               "frames 2\n"
                               "expect object Pause absent\n"
                               "expect timescale == 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::vector<std::pair<float, float>> changes;
  for (const json* e : events(r, "timescale")) changes.emplace_back((*e)["from"], (*e)["to"]);
  // Exactly two changes are accepted, 1 to 0 on opening and 0 to 1 on closing; a further traced
  // change in between would fail the comparison.
  EXPECT_EQ(changes, (std::vector<std::pair<float, float>>{{1.0f, 0.0f}, {0.0f, 1.0f}}));
  std::vector<std::string> held;
  // A hold-key entry names its input under "key" and an axis entry under "axis", hence the nested
  // fallback. The axis given without a duration is traced like the timed one.
  for (const json* e : events(r, "script"))
    if (e->value("do", "") == "hold-key" || e->value("do", "") == "axis")
      held.push_back(e->value("key", e->value("axis", "")));
  EXPECT_EQ(held, (std::vector<std::string>{"Up", "leftx", "righty"}));
}

// A yard of our own: a crate with a rigid body over the ground, and a
// speaker playing a loop.
class YardRun : public GameProcess {
 protected:
  void SetUp() override {
    GameProcess::SetUp();
    fs::create_directories(dir_ / "assets/scenes");
    // The ground is 1 thick and centred at -0.5, so its top is at y = 0, and the crate of size 1
    // comes to rest with its centre at 0.5. The unnamed stream closes at the end of this
    // statement, so the file is complete before a run reads it.
    std::ofstream(dir_ / "assets/scenes/Yard.json") << R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
      {"name": "Crate", "position": [0, 3, 0],
       "components": [{"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "RigidBody", "mass": 2}]},
      {"name": "Speaker",
       "components": [{"type": "AudioSource", "clip": "menu_music", "loop": true, "play_on_awake": true}]}
    ]})";
  }
  GameResult runYard(const std::string& script) {
    return run("--headless --assets " + (dir_ / "assets").string() + " --scene Yard", script);
  }
};

TEST_F(YardRun, ATeleportedCrateTakesItsRigidBodyAlongAndTheTraceFollowsIt) {
  // The teleport to x = 20 stays over the ground, which reaches to x = 50, so the crate lands
  // again at y = 0.5. Its distance to the ground's centre is then the root of 20 squared plus 1
  // squared, about 20.02.
  const GameResult r = runYard("watch position Crate\n"
                               "wait 2\n"
                               "expect position Crate near 0 0.5 0 0.05\n"  // fallen and resting
                               "teleport Crate 20 4 0\n"
                               "frames 1\n"
                               "expect position Crate near 20 4 0 0.1\n"
                               "wait 2\n"
                               "expect position Crate near 20 0.5 0 0.05\n"  // fell again, there
                               "expect distance Crate Ground > 19\n"
                               "expect distance Crate Speaker < 21\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Positions were traced as the crate fell, jumped and fell again.
  float highest_far_out = -1.0f;
  int watched = 0;
  for (const json* e : events(r, "position")) {
    EXPECT_EQ(e->value("object", ""), "Crate");
    ++watched;
    // Only points beyond x = 19 count, which leaves out the first fall at x = 0. The highest must
    // be near 4, the teleport's height; if none was traced, the starting -1 fails the check.
    if ((*e)["x"].get<float>() > 19.0f) highest_far_out = std::max(highest_far_out, (*e)["y"].get<float>());
  }
  EXPECT_GT(watched, 20);
  EXPECT_NEAR(highest_far_out, 4.0f, 0.1f);
}

TEST_F(YardRun, SoundsStartingAndStoppingAreTraced) {
  const GameResult r = runYard("frames 3\nload Yard\nframes 3\n");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // Entries of other objects are skipped, so only the speaker's own starts and stops have to
  // match, in order and in number.
  std::vector<std::string> seen;
  for (const auto& e : r.trace) {
    const std::string kind = e.value("kind", "");
    if ((kind == "audio" || kind == "audio_stop") && e.value("object", "") == "Speaker")
      seen.push_back(kind + " " + e.value("clip", ""));
  }
  // Started, stopped by the reload, started again, stopped when the run ends.
  EXPECT_EQ(seen, (std::vector<std::string>{"audio menu_music", "audio_stop menu_music", "audio menu_music",
                                            "audio_stop menu_music"}));
}

TEST_F(GameProcess, ABadLineStopsTheRunBeforeItStartsAndAFailedCountFailsIt) {
  const GameResult bad = run("--headless --scene City_1", "frames 1\ndrag 1 2 3 4\n");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("script.txt:2: usage: drag <x1> <y1> <x2> <y2> <seconds>"), std::string::npos)
      << bad.output;
  // A well-formed line whose expectation fails ends with 1 instead of 2, and the message gives
  // both the wanted and the found count.
  const GameResult failed = run("--headless --scene City_1", "frames 2\nexpect count Light == 2\n");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.output.find("script.txt:2: expected the count of Light == 2 but it is 1"), std::string::npos)
      << failed.output;
}

}  // namespace

// The car's driving controls as a phone player sees them, in a window under
// Xvfb: the player walks into the parked car's entry volume in the city,
// taps the enter button, and drives away on the on-screen accelerator; by
// the steering buttons on a 16:9 screen by day, by tilt on a 20:9 screen at
// night. The car must get going, and the screenshot is kept in
// docs/screenshots/.
#include <cmath>

#include "../game_process.h"
#include "../menus/screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
using gamerun::json;
namespace fs = std::filesystem;

struct Shot {
  const char* file;   // docs/screenshots/<file>.png
  const char* scene;
  const char* screen;  // Xvfb screen, landscape
  bool tilt;           // steering scheme: tilt instead of the buttons
};
void PrintTo(const Shot& s, std::ostream* os) { *os << s.file; }

const Shot kShots[] = {
    {"Driving_Controls_16x9_Day", "City_1", "1280x720", false},
    {"Driving_Controls_20x9_Tilt_Night", "City_2", "1600x720", true},
};

class DrivingControlsShots : public GameProcess, public ::testing::WithParamInterface<Shot> {};

TEST_P(DrivingControlsShots, GettingInByTouchAndDrivingOffOnThePedals) {
  const Shot& s = GetParam();
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "no xvfb-run";
  const fs::path shot = dir_ / "shot.png";
  // The player's car stands at (-41.5, 0, 25) facing +z; its entry volume
  // is beside the driver's door, 1.74 m to its left.
  std::string script =
      "wait 0.5\n"
      "press Button_OK\n"
      "teleport Player -43.2 0.1 24.7\n"
      "wait 0.3\n"
      "tap Button_Enter_Car\n"
      "wait 1.0\n"
      "expect field Buttons_Controller.driving_car == true\n"
      "expect active Camera_Car\n"
      "watch position Car_Driving\n";
  if (s.tilt) script += "set Controller.control 1\ntilt -0.08 -0.997 0\nframes 2\nexpect active Controls_Tilt\n";
  script +=
      "hold-touch Accelerator 2.5\n"
      "wait 2.0\n"
      "screenshot " + shot.string() + "\nquit\n";
  const GameResult r = run(std::string("--fullscreen --mobile --frame-time 0.05 --seed 3 --scene ") + s.scene, script,
                           std::string("xvfb-run -a -s '-screen 0 ") + s.screen + "x24'");
  if (r.output.find("this build has no window") != std::string::npos ||
      r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no window in this build";
  ASSERT_EQ(r.exit_code, 0) << r.output;

  // The car got going from where it was parked.
  const json* last = nullptr;
  for (const json& e : r.trace)
    if (e.value("kind", "") == "position" && e.value("object", "") == "Car_Driving" && e.contains("z")) last = &e;
  ASSERT_NE(last, nullptr) << "the car never moved";
  const double dx = (*last)["x"].get<double>() + 41.5, dz = (*last)["z"].get<double>() - 25.0;
  EXPECT_GT(std::hypot(dx, dz), 8.0) << last->dump();
  if (s.tilt) {
    EXPECT_LT(dx, -0.5) << "tilted left, it turned left: " << last->dump();
  }

  ASSERT_TRUE(fs::exists(shot)) << r.output;
  const screenshot_check::ImageStats st = screenshot_check::measure(shot);
  EXPECT_GT(st.luminance_spread, 12.0);
  EXPECT_GT(st.colours, 150u);
  const fs::path kept = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots" / (std::string(s.file) + ".png");
  fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Screens, DrivingControlsShots, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace

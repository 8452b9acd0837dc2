// The player's car getting entered and driven, by day ("City_1") and night
// ("City_2"), in a window under Xvfb, by touch alone (--mobile): the
// character is put beside the driver's door (the walk there is the
// headless run's), in the entry volume, a tap on the enter button
// gets it in (the door swings open, the getting-in driver shows), and a
// thumb on the accelerator drives off. Both frames are checked for not
// being blank and kept in docs/screenshots/ (Car_Getting_In_<Day|Night>.png,
// Car_Driven_<Day|Night>.png).
#include "../game_process.h"
#include "../menus/screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
namespace fs = std::filesystem;

struct Shots {
  const char* when;  // Day, Night
  const char* city;
};
void PrintTo(const Shots& s, std::ostream* os) { *os << s.when; }

class CityCarShots : public GameProcess, public ::testing::WithParamInterface<Shots> {};

TEST_P(CityCarShots, TheCarGettingEnteredAndDrivenByTouch) {
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for screenshots";
  const Shots& s = GetParam();
  const fs::path in = dir_ / "in.png", driven = dir_ / "driven.png";
  // The first car's entry volume is 1.74 m left of the parked car at
  // (-41.5, 25), from z = 23.6 to 25.8.
  const std::string script =
      "wait 0.5\n"
      "tap Button_OK\n"  // the how-to-play card
      "frames 2\n"
      "expect object Info_Panel absent\n"
      "teleport Player -43.24 0.15 24.4\n"
      "wait 0.5\n"
      "expect field Buttons_Controller.player_on_spot == true\n"
      "tap Hud/Button_Enter_Car\n"
      "wait 0.35\n"
      "expect active Car_Driving/Enter_Exit/Driver_Enter\n"
      "expect component Car_Driving/Enter_Exit/Door_Left Animator.controller == \"car_door\"\n"
      "screenshot " + in.string() + "\n"
      "wait 1.6\n"
      "expect active Car_Driving/Enter_Exit/Driver_Seated\n"
      "hold-touch Hud/Buttons_Car/Buttons_Driving/Touch/Controls_Buttons/Accelerator 2.2\n"
      "wait 2\n"
      "screenshot " + driven.string() + "\n"
      "quit\n";
  // 20 frames a second: software GL under Xvfb is slow; physics still steps at 50 Hz.
  const GameResult r = run(std::string("--windowed --mobile --frame-time 0.05 --seed 3 --resolution 1280x720 --scene ") +
                               s.city,
                           script, "xvfb-run -a -s '-screen 0 1600x900x24'");
  if (r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no renderer available: " << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const fs::path folder = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots";
  fs::create_directories(folder);
  for (const auto& [png, name] : {std::pair{in, "Car_Getting_In_"}, std::pair{driven, "Car_Driven_"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(png)) << r.output;
    const screenshot_check::ImageStats st = screenshot_check::measure(png);
    EXPECT_GT(st.luminance_spread, 12.0) << "nearly one brightness: a blank frame?";
    EXPECT_GT(st.colours, 150u) << "few colours: a blank frame?";
    fs::copy_file(png, folder / (std::string(name) + s.when + ".png"), fs::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(City, CityCarShots,
                         ::testing::Values(Shots{"Day", "City_1"}, Shots{"Night", "City_2"}),
                         [](const auto& info) { return std::string(info.param.when); });

struct Screen {
  const char* aspect;
  int w, h;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.aspect; }

class CarControlsWithBanner : public GameProcess, public ::testing::WithParamInterface<Screen> {};

// The driving controls as a phone shows them with the advertising banner
// over the top: from the boot scene through the loader into the day city,
// into the car by touch and off on the accelerator. Kept as
// docs/screenshots/Car_Controls_Banner_<aspect>.png.
TEST_P(CarControlsWithBanner, TheDrivingControlsUnderTheBanner) {
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for screenshots";
  const Screen& s = GetParam();
  const fs::path shot = dir_ / "banner.png";
  const std::string script =
      "wait 3.2\n"
      "expect scene MainMenu\n"
      "set Controller.time_selected 1\n"
      "load Loading\n"
      "wait 2.5\n"
      "expect scene City_1\n"
      "press TestAd_Close\n"  // the interstitial
      "wait 0.3\n"
      "press Button_OK\n"
      "wait 0.3\n"
      "expect active TestAd_Banner\n"
      "teleport Player -43.24 0.15 24.4\n"
      "wait 0.5\n"
      "tap Hud/Button_Enter_Car\n"
      "wait 2.2\n"
      "expect field Buttons_Controller.driving_car == true\n"
      "hold-touch Hud/Buttons_Car/Buttons_Driving/Touch/Controls_Buttons/Accelerator 1.8\n"
      "wait 1.6\n"
      "expect active TestAd_Banner\n"
      "expect active Hud/Button_Enter_Car\n"
      "screenshot " + shot.string() + "\n"
      "quit\n";
  const std::string ads = std::string(" --ads-config ") + STREETHEAT_ASSETS_DIR + "/config/ads_tour.json ";
  const GameResult r = run("--windowed --mobile --frame-time 0.05 --seed 3" + ads + "--resolution " +
                               std::to_string(s.w) + "x" + std::to_string(s.h),
                           script, "xvfb-run -a -s '-screen 0 1600x900x24'");
  if (r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no renderer available: " << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(fs::exists(shot)) << r.output;
  const screenshot_check::ImageStats st = screenshot_check::measure(shot);
  EXPECT_EQ(st.width, s.w);
  EXPECT_EQ(st.height, s.h);
  EXPECT_GT(st.luminance_spread, 12.0) << "nearly one brightness: a blank frame?";
  EXPECT_GT(st.colours, 150u) << "few colours: a blank frame?";
  const fs::path folder = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots";
  fs::create_directories(folder);
  fs::copy_file(shot, folder / ("Car_Controls_Banner_" + std::string(s.aspect) + ".png"),
                fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Phone, CarControlsWithBanner,
                         ::testing::Values(Screen{"16x9", 1280, 720}, Screen{"20x9", 1600, 720}),
                         [](const auto& info) { return std::string(info.param.aspect); });

}  // namespace

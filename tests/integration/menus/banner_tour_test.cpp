// A tour of every menu as a player meets it, from the boot scene: the first
// loader shows the banner, which then stays; the city, its pause panel
// (opened by a finger on the pause button's visible centre), the loader back
// to the main menu, the settings panel, the showroom (an open and a locked
// vehicle), the day or night choice and the city's loader, at 16:9 and
// 20:9, in English and Portuguese. Each screenshot is checked for not being
// blank and kept in docs/screenshots/ (<Screen>_<aspect>_<language>.png).
#include "../game_process.h"
#include "screenshot_check.h"
#include "engine/ui/canvas.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
namespace fs = std::filesystem;

struct Tour {
  const char* aspect;  // file name part
  int w, h;
  const char* language;  // file name part
  const char* args;
};
const Tour kTours[] = {
    {"16x9", 1344, 756, "en", ""},
    {"16x9", 1344, 756, "pt", "--language Portuguese"},
    {"20x9", 2340, 1080, "en", ""},
    {"20x9", 2340, 1080, "pt", "--language Portuguese"},
};
void PrintTo(const Tour& t, std::ostream* os) { *os << t.aspect << "_" << t.language; }

const char* const kShots[] = {"City", "City_Pause", "Loading_MainMenu", "MainMenu", "MainMenu_Settings",
                              "Vehicle_Selection", "Vehicle_Selection_Locked", "TimeSelection",
                              "Loading"};

// The pause button's centre in the script's canvas points (the base canvas
// over the whole screen, y up): 78 units in from the top-right corner of
// the area left below a 90-unit banner, whose scale follows that area.
engine::Vec2 pausePoint(int w, int h) {
  const engine::Vec2 screen{float(w), float(h)};
  const float unit = engine::ui::interfaceUnitPixels(screen);
  const float band = 90.0f * unit;
  engine::ui::Canvas menu;
  const float f = menu.scaleFactor({screen.x, screen.y - band});
  const engine::Vec2 px{screen.x - 78.0f * f, band + 78.0f * f};  // window pixels, y down
  return {px.x / unit, (screen.y - px.y) / unit};
}

std::string script(const Tour& t, const fs::path& dir) {
  auto shot = [&](const char* name) { return "screenshot " + (dir / (std::string(name) + ".png")).string() + "\n"; };
  const engine::Vec2 pause = pausePoint(t.w, t.h);
  std::string s;
  s += "wait 3.2\nexpect scene MainMenu\n";
  s += "press Button_Play\nframes 2\nexpect scene Vehicle_Selection\n";
  s += "press Button_Next\nframes 2\nexpect scene TimeSelection\n";
  s += "press Button_Day\nframes 1\npress Button_Next\nframes 3\nexpect scene Loading\n";
  s += "wait 2.5\nexpect scene City_1\n";
  s += "expect component TestAd_Screen TestAdScreen.format == \"interstitial\"\npress TestAd_Close\nwait 0.5\n";
  s += "expect active TestAd_Banner\n" + shot("City");
  s += "tap " + std::to_string(pause.x) + " " + std::to_string(pause.y) + "\nframes 3\nexpect active Pause\n" + shot("City_Pause");
  s += "press Button_MainMenu\nframes 2\nexpect scene Loading_MainMenu\n" + shot("Loading_MainMenu");
  // The loader's interstitial covers the main menu until it is closed.
  s += "wait 3\nexpect scene MainMenu\nexpect active TestAd_Banner\n";
  s += "expect component TestAd_Screen TestAdScreen.format == \"interstitial\"\npress TestAd_Close\nwait 0.5\n" + shot("MainMenu");
  s += "press Button_Settings\nframes 3\n" + shot("MainMenu_Settings");
  s += "press Button_Done\nframes 2\npress Button_Play\nframes 2\nwait 0.3\n" + shot("Vehicle_Selection");
  s += "press Button_Right\nframes 1\npress Button_Right\nwait 0.3\nexpect object Button_Unlock exists\n" + shot("Vehicle_Selection_Locked");
  s += "press Button_Left\nframes 1\npress Button_Left\nwait 0.3\npress Button_Next\nframes 3\n" + shot("TimeSelection");
  s += "press Button_Day\nframes 1\npress Button_Next\nframes 3\n" + shot("Loading");
  s += "quit\n";
  return s;
}

using screenshot_check::haveXvfb;
using screenshot_check::ImageStats;
using screenshot_check::measure;

class BannerTour : public GameProcess, public ::testing::WithParamInterface<Tour> {};

TEST_P(BannerTour, EveryMenuFromTheBootSceneWithTheBannerShown) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for screenshots";
  const Tour& t = GetParam();
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  // Focus changes under the virtual display count as returns from the
  // background: the tour's ads config never fills an app-open ad.
  const std::string ads = std::string(" --ads-config ") + STREETHEAT_ASSETS_DIR + "/config/ads_tour.json ";
  const GameResult r = run(std::string("--windowed --frame-time 0.016666 --seed 3") + ads + "--resolution " +
                               std::to_string(t.w) + "x" + std::to_string(t.h) + " " + t.args,
                           script(t, shots), "xvfb-run -a -s '-screen 0 2400x1200x24'");
  if (r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no renderer available: " << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const fs::path folder = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots";
  fs::create_directories(folder);
  for (const char* name : kShots) {
    SCOPED_TRACE(name);
    const fs::path png = shots / (std::string(name) + ".png");
    ASSERT_TRUE(fs::exists(png)) << r.output;
    const ImageStats s = measure(png);
    EXPECT_EQ(s.width, t.w);
    EXPECT_EQ(s.height, t.h);
    EXPECT_GT(s.luminance_spread, 12.0) << "nearly one brightness: a blank frame?";
    // A loader is a flat screen with a title and a line of text.
    const size_t least = std::string(name).starts_with("Loading") ? 50u : 150u;
    EXPECT_GT(s.colours, least) << "few colours: a blank frame?";
    fs::copy_file(png, folder / (std::string(name) + "_" + t.aspect + "_" + t.language + ".png"),
                  fs::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, BannerTour, ::testing::ValuesIn(kTours),
                         [](const ::testing::TestParamInfo<Tour>& info) {
                           return std::string(info.param.aspect) + "_" + info.param.language;
                         });

}  // namespace

// The on-foot interface in the city as a player sees it, with the banner
// shown: from the boot scene through the loader into the day city, then the
// night city, on a 16:9 and a 20:9 screen, on the desktop (mouse and
// keyboard) and as on a phone (--mobile: the touch controls). Each frame is
// checked for not being blank and kept in docs/screenshots/
// (OnFoot_Hud_<aspect>_<desktop|mobile>_<Day|Night>.png).
#include "../game_process.h"
#include "../menus/screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
namespace fs = std::filesystem;

struct Shot {
  const char* aspect;
  int w, h;
  bool mobile;
};
void PrintTo(const Shot& s, std::ostream* os) { *os << s.aspect << (s.mobile ? "_mobile" : "_desktop"); }

std::string script(const Shot& s, const fs::path& dir) {
  auto shot = [&](const char* name) { return "screenshot " + (dir / (std::string(name) + ".png")).string() + "\n"; };
  // What shows in each mode: the touch controls, or none of them.
  const std::string controls = s.mobile ? "expect active JumpButton\nexpect active Joystick\nexpect active Touch\n"
                                        : "expect inactive OnFoot_Hud/All_UI/MobileUIPanel\n";
  std::string t;
  t += "wait 3.2\nexpect scene MainMenu\n";
  t += "set Controller.time_selected 1\nload Loading\nwait 2.5\nexpect scene City_1\n";
  t += "expect component TestAd_Screen TestAdScreen.format == \"interstitial\"\npress TestAd_Close\nwait 0.3\n";
  t += "press Button_OK\nwait 0.5\nexpect active TestAd_Banner\nexpect active OnFoot_Hud/All_UI\n" + controls;
  t += shot("Day");
  t += "set Controller.time_selected 2\nload Loading\nwait 2.5\nexpect scene City_2\n";
  t += "expect component TestAd_Screen TestAdScreen.format == \"interstitial\"\npress TestAd_Close\nwait 0.5\n";
  t += "expect active TestAd_Banner\n" + controls + shot("Night");
  t += "quit\n";
  return t;
}

class OnFootHudShots : public GameProcess, public ::testing::WithParamInterface<Shot> {};

TEST_P(OnFootHudShots, TheCityByDayAndNightWithTheBannerShown) {
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed: no window for screenshots";
  const Shot& s = GetParam();
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  const std::string ads = std::string(" --ads-config ") + STREETHEAT_ASSETS_DIR + "/config/ads_tour.json ";
  const GameResult r = run(std::string("--windowed --frame-time 0.016666 --seed 3") + ads + "--resolution " +
                               std::to_string(s.w) + "x" + std::to_string(s.h) + (s.mobile ? " --mobile" : ""),
                           script(s, shots), "xvfb-run -a -s '-screen 0 2400x1200x24'");
  if (r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no renderer available: " << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const fs::path folder = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots";
  fs::create_directories(folder);
  for (const char* name : {"Day", "Night"}) {
    SCOPED_TRACE(name);
    const fs::path png = shots / (std::string(name) + ".png");
    ASSERT_TRUE(fs::exists(png)) << r.output;
    const screenshot_check::ImageStats st = screenshot_check::measure(png);
    EXPECT_EQ(st.width, s.w);
    EXPECT_EQ(st.height, s.h);
    EXPECT_GT(st.luminance_spread, 12.0) << "nearly one brightness: a blank frame?";
    EXPECT_GT(st.colours, 150u) << "few colours: a blank frame?";
    fs::copy_file(png,
                  folder / ("OnFoot_Hud_" + std::string(s.aspect) + (s.mobile ? "_mobile_" : "_desktop_") + name + ".png"),
                  fs::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(City, OnFootHudShots,
                         ::testing::Values(Shot{"16x9", 1920, 1080, false}, Shot{"16x9", 1920, 1080, true},
                                           Shot{"20x9", 2400, 1080, false}, Shot{"20x9", 2400, 1080, true}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                           return std::string(info.param.aspect) + (info.param.mobile ? "_mobile" : "_desktop");
                         });

}  // namespace

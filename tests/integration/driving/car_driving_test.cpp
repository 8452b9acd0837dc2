// A car driven on the city's avenue with the chase camera and the rev
// counter, in a window under Xvfb: a small scene of its own (the city of
// "City_1" or "City_2", a DrivableCar named "Car_Driving", a camera with
// CarChaseCamera, a canvas with the RevCounter), written into a copy of the
// assets folder. The script floors the throttle; the car must get down the
// avenue in its lane, and the screenshot is kept in docs/screenshots/.
#include <fstream>

#include "../game_process.h"
#include "../menus/screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
using gamerun::json;
namespace fs = std::filesystem;

struct Drive {
  const char* file;      // docs/screenshots/<file>.png
  const char* city;      // scene whose city, environment and sun are used
  const char* model;     // DrivableCar model
  double metres;         // at least this far down the avenue after 3 s
};
void PrintTo(const Drive& d, std::ostream* os) { *os << d.file; }

const Drive kDrives[] = {
    {"Driving_Supercar_Day", "City_1", "vehicle_9", 25.0},
    {"Driving_Van_Night", "City_2", "vehicle_4", 8.0},
};

// Beside where the player's car is parked in the city: the avenue's second
// lane (the kerb lane has parked cars), facing along it (+z).
constexpr float kStartX = -45.0f, kStartZ = 25.0f;

class CarDriving : public GameProcess, public ::testing::WithParamInterface<Drive> {
 protected:
  // A copy of the assets folder (links) with the driving scene added.
  fs::path assetsWithScene(const Drive& d) {
    const fs::path real = STREETHEAT_ASSETS_DIR, copy = dir_ / "assets";
    fs::create_directories(copy / "scenes");
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), copy / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "scenes"))
      fs::create_symlink(e.path(), copy / "scenes" / e.path().filename());
    json city;
    std::ifstream(real / "scenes" / (std::string(d.city) + ".json")) >> city;
    json objects = json::array();
    for (const json& o : city["objects"])
      if (o.value("name", "") == "City" || o.value("name", "") == "Environment" || o.value("name", "") == "Sun")
        objects.push_back(o);
    objects.push_back({{"name", "Car_Driving"},
                       {"position", {kStartX, 0.1, kStartZ}},
                       {"components", {{{"type", "DrivableCar"}, {"model", d.model}}}}});
    objects.push_back({{"name", "Main Camera"},
                       {"tag", "MainCamera"},
                       {"position", {kStartX, 3.0, kStartZ - 8}},
                       {"components",
                        {{{"type", "Camera"}, {"field_of_view", 58}, {"near_clip", 0.3}, {"far_clip", 900}},
                         {{"type", "CarChaseCamera"}}}}});
    objects.push_back(
        {{"name", "Dashboard"},
         {"components", {{{"type", "Canvas"}, {"reference_resolution", {1344, 756}}, {"match_width_or_height", 0.5}}}},
         {"children",
          {{{"name", "RevCounter"},
            {"position", {-36, 28, 0}},
            {"components",
             {{{"type", "UiRect"}, {"anchor_min", {1, 0}}, {"anchor_max", {1, 0}}, {"pivot", {1, 0}}, {"size", {210, 210}}},
              {{"type", "RevCounter"}}}}}}}});
    std::ofstream(copy / "scenes" / "Car_Driving_Test.json") << json{{"objects", objects}}.dump(1);
    return copy;
  }
};

TEST_P(CarDriving, DownTheAvenueBehindTheCarWithTheRevCounter) {
  const Drive& d = GetParam();
  if (!screenshot_check::haveXvfb()) GTEST_SKIP() << "no xvfb-run";
  const fs::path assets = assetsWithScene(d);
  const fs::path shot = dir_ / "shot.png";
  const std::string script =
      "frames 3\n"
      "watch position Car_Driving\n"
      "set component Car_Driving CarPhysicsController.throttle 1\n"
      "wait 3\n"
      "screenshot " + shot.string() + "\nquit\n";
  // 20 frames a second: the physics still steps at 50 Hz, and the window
  // draws a third as many frames as at 60 (software GL under Xvfb is slow).
  const GameResult r = run("--windowed --frame-time 0.05 --seed 3 --assets " + assets.string() +
                               " --scene Car_Driving_Test",
                           script, "xvfb-run -a -s '-screen 0 1600x900x24'");
  if (r.output.find("this build has no window") != std::string::npos ||
      r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no window in this build";
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("rror"), std::string::npos) << "no error lines: " << r.output;

  // Down the avenue, in its lane.
  const json* last = nullptr;
  for (const json& e : r.trace)
    if (e.value("kind", "") == "position" && e.value("object", "") == "Car_Driving" && e.contains("z")) last = &e;
  ASSERT_NE(last, nullptr) << "the car never moved";
  EXPECT_GT((*last)["z"].get<double>() - kStartZ, d.metres) << last->dump();
  EXPECT_NEAR((*last)["x"].get<double>(), kStartX, 2.0) << last->dump();

  ASSERT_TRUE(fs::exists(shot)) << r.output;
  const screenshot_check::ImageStats s = screenshot_check::measure(shot);
  EXPECT_GT(s.luminance_spread, 12.0);
  EXPECT_GT(s.colours, 150u);
  const fs::path kept = fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots" / (std::string(d.file) + ".png");
  fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Cars, CarDriving, ::testing::ValuesIn(kDrives),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace

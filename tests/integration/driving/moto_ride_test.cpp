// The spare motorbike parked beside where the player starts in the city:
// walk up to it, mount with the motorbike button (it hides for 0.4 s and
// comes back to dismount), ride down the avenue, lean through an S bend, and
// run into the road works ("Collider2"): the rider is thrown off, the camera
// steps its views four times at once and four times about 5 s later, and the
// kerbs and road (named "Collider") never crash the bike. Then get off.
// By day headless with the desktop keys, the whole run; by night by touch
// (as on a phone) in a window under Xvfb up to the crash, with the lean and
// the crash kept in docs/screenshots/ (a software GL draws each frame: the
// windowed run stays short).
#include <fstream>

#include "../game_process.h"
#include "../menus/screenshot_check.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
using gamerun::json;
namespace fs = std::filesystem;

struct Ride {
  const char* scene;
  bool window;
  bool mobile;             // by touch as on a phone, else by desktop keys
  const char* lean_shot;   // docs/screenshots/<name>.png, or null
  const char* crash_shot;
};
void PrintTo(const Ride& r, std::ostream* os) { *os << r.scene; }

const Ride kRides[] = {
    {"City_1", false, false, nullptr, nullptr},
    {"City_2", true, true, "Motorbike_Lean_Night", "Motorbike_Crash_Night"},
};

// Where the city scenes park the spare bike and put the road works.
constexpr double kBikeX = -45.0, kBarrierZ = 70.0;

class MotoRide : public GameProcess, public ::testing::WithParamInterface<Ride> {
 protected:
  // A copy of the assets folder (links). While the city's mode switch is not
  // yet wired to the motorbike panel and camera, the copy's scene wires them.
  fs::path assetsFor(const Ride& r) {
    const fs::path real = STREETHEAT_ASSETS_DIR, copy = dir_ / "assets";
    fs::create_directories(copy / "scenes");
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), copy / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "scenes"))
      if (e.path().stem() != r.scene) fs::create_symlink(e.path(), copy / "scenes" / e.path().filename());
    json city;
    std::ifstream(real / "scenes" / (std::string(r.scene) + ".json")) >> city;
    for (json& o : city["objects"])
      if (o.value("name", "") == "Buttons_Controller")
        for (json& c : o["components"])
          if (c.value("type", "") == "Buttons_Controller") {
            if (!c.contains("buttons_moto")) c["buttons_moto"] = "Moto_Hud/Buttons_Moto";
            if (!c.contains("camera_moto")) c["camera_moto"] = "Camera_Moto";
          }
    std::ofstream(copy / "scenes" / (std::string(r.scene) + ".json")) << city.dump(1);
    return copy;
  }
};

std::vector<const json*> events(const GameResult& r, const std::string& kind, const std::string& key,
                                const std::string& value) {
  std::vector<const json*> out;
  for (const json& e : r.trace)
    if (e.value("kind", "") == kind && e.value(key, "") == value) out.push_back(&e);
  return out;
}

TEST_P(MotoRide, MountRideCrashIntoTheRoadWorksAndGetOff) {
  const Ride& ride = GetParam();
  if (ride.window && !screenshot_check::haveXvfb()) GTEST_SKIP() << "no xvfb-run";
  const fs::path assets = assetsFor(ride);
  const fs::path lean = dir_ / "lean.png", crash = dir_ / "crash.png";
  // By touch (--mobile): the pedals, steering buttons and the motorbike
  // button; by keys on the desktop: W, A, D and F (which presses the button).
  const std::string pedal = "Moto_Hud/Buttons_Moto/Touch/";
  auto hold = [&](const char* button, const char* key) {
    return ride.mobile ? "hold " + pedal + button + "\n" : "key " + std::string(key) + " down\n";
  };
  auto release = [&](const char* button, const char* key) {
    return ride.mobile ? "release " + pedal + button + "\n" : "key " + std::string(key) + " up\n";
  };
  const std::string enter_exit = ride.mobile ? "press Hud/Button_Enter_Moto\n" : "key F press\n";
  std::string script =
      "frames 3\n"
      "press Button_OK\n" +
      // Into the entry volume, a step to the right of the parked bike: by
      // day walking from the start, down the pavement and across the kerb
      // lane (the stick is read against the camera, which looks along -x);
      // the windowed run puts the character there.
      std::string(ride.window ? "teleport Player -43.9 0.05 12.0\nframes 10\n"
                              : "move -1 0 6.3\nwait 6.4\nmove 0 1 3.1\nwait 3.3\n") +
      "expect field Enter_Trigger_Moto.player_on_trigger == true\n"
      "expect active Hud/Button_Enter_Moto\n"
      "expect object Car_Driving exists\n"
      "watch Enter_Trigger_Moto.player_on_trigger\n" +
      enter_exit +
      "wait 0.2\n"
      "expect inactive Hud/Button_Enter_Moto\n"
      "wait 0.4\n"
      "expect active Hud/Button_Enter_Moto\n"
      "expect active Car_Driving/Rider\n"
      "expect active Moto_Hud/Buttons_Moto\n"
      "expect active Camera_Moto\n" +
      std::string(ride.mobile ? "expect active " : "expect inactive ") + pedal + "Accelerator\n"
      "watch position Car_Driving\n" +
      hold("Accelerator", "W") +
      "wait 1.6\n" +
      // An S bend with the throttle still floored, as a phone rider does.
      hold("Steer/LeftArrow", "A") +
      "wait 0.3\n";
  // The lean shot late in the right-hand half, the lean built up.
  script += release("Steer/LeftArrow", "A") + hold("Steer/RightArrow", "D") + "wait 0.9\n";
  if (ride.lean_shot) script += "screenshot " + lean.string() + "\n";
  script += release("Steer/RightArrow", "D") + "wait 3\n";
  if (ride.crash_shot) script += "screenshot " + crash.string() + "\nquit\n";
  script += release("Accelerator", "W") +
            "wait 4\n" + enter_exit +
            "wait 0.6\n"
            "expect active Player\n"
            "expect inactive Rider\n"  // the thrown rider, left where it lies
            "watch position Player\n"
            "frames 2\n"
            "quit\n";
  // 20 frames a second: the physics still steps at 50 Hz, and a window
  // draws a third as many frames as at 60 (software GL under Xvfb is slow).
  const std::string args = std::string(ride.window ? "--windowed --resolution 1280x720" : "--headless") +
                           (ride.mobile ? " --mobile" : "") + " --frame-time 0.05 --seed 3 --assets " +
                           assets.string() + " --scene " + ride.scene;
  const GameResult r = run(args, script, ride.window ? "xvfb-run -a -s '-screen 0 1600x900x24'" : "");
  if (r.output.find("this build has no window") != std::string::npos ||
      r.output.find("Cannot open the game window") != std::string::npos)
    GTEST_SKIP() << "no window in this build";
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("[error]"), std::string::npos) << "no error lines: " << r.output;

  // The motorbike button: shown at the bike, hidden for 0.4 s by mounting,
  // then shown again to dismount.
  // (The script saw it shown before the press.)
  const auto button = events(r, "watch", "field", "Enter_Trigger_Moto.player_on_trigger");
  size_t hide = 0;
  while (hide < button.size() && (*button[hide])["value"].get<bool>()) ++hide;
  ASSERT_LT(hide + 1, button.size()) << "hidden, then shown again";
  EXPECT_TRUE((*button[hide + 1])["value"].get<bool>());
  const double hidden = (*button[hide + 1])["time"].get<double>() - (*button[hide])["time"].get<double>();
  EXPECT_GT(hidden, 0.34);
  EXPECT_LT(hidden, 0.51);

  // The crash: into the middle block of the road works, nowhere before.
  EXPECT_NE(r.output.find("crashed into 'Collider2'"), std::string::npos) << r.output;
  const auto steps = events(r, "message", "method", "CameraSwitch");
  const size_t expected_steps = ride.window ? 4 : 8;  // the windowed run ends 1.5 s after the crash
  ASSERT_EQ(steps.size(), expected_steps) << "four steps at once and four 5 s later";
  double at_crash_z = 0.0;
  const double first = (*steps[0])["time"].get<double>();
  for (const json* e : events(r, "position", "object", "Car_Driving"))
    if ((*e)["time"].get<double>() <= first) at_crash_z = (*e)["z"].get<double>();
  EXPECT_GT(at_crash_z, kBarrierZ - 4.0) << "the kerbs and the road ('Collider') crashed nothing on the way";
  for (size_t i = 0; i < steps.size(); ++i) {
    const json& e = *steps[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(e["received"].get<bool>()) << "Camera_Moto answers CameraSwitch";
    const double dt = e["time"].get<double>() - first;
    if (i < 4) {
      EXPECT_LT(dt, 0.25);
    } else {
      EXPECT_GT(dt, 5.0);
      EXPECT_LT(dt, 5.4);
    }
    if (i % 4) {
      EXPECT_GT(e["frame"].get<int>(), (*steps[i - 1])["frame"].get<int>()) << "each step in its own frame";
    }
  }

  if (!ride.window) {
    // Off the bike: the character stands again beside where it lies.
    const auto walker = events(r, "position", "object", "Player");
    ASSERT_FALSE(walker.empty());
    const json& stand = *walker.back();
    EXPECT_NEAR(stand["x"].get<double>(), kBikeX, 4.0) << stand.dump();
    EXPECT_NEAR(stand["z"].get<double>(), kBarrierZ, 4.0) << stand.dump();
  }

  for (const auto& [shot, name] : {std::pair{lean, ride.lean_shot}, std::pair{crash, ride.crash_shot}}) {
    if (!name) continue;
    ASSERT_TRUE(fs::exists(shot)) << r.output;
    const screenshot_check::ImageStats s = screenshot_check::measure(shot);
    EXPECT_GT(s.luminance_spread, 12.0) << name;
    EXPECT_GT(s.colours, 150u) << name;
    fs::copy_file(shot, fs::path(STREETHEAT_SOURCE_DIR) / "docs" / "screenshots" / (std::string(name) + ".png"),
                  fs::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(Cities, MotoRide, ::testing::ValuesIn(kRides),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace

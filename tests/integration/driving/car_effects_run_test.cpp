// The sounds and lights of the player's car in the day city, headless, as a
// player gets in, drives off, lets go of the accelerator, brakes, and in a
// second run gets out again as soon as the button allows: the ignition
// 1.2 s and the engine loop 2.0 s after the enter press, the exhaust pops
// on the release, the brake lamps at 1 while braking and 0.4 after, and no
// engine loop at all for the driver who left 1.3 s in.
#include <gtest/gtest.h>

#include "../game_process.h"

namespace {

using gamerun::GameResult;
using gamerun::json;

class CarEffectsRun : public gamerun::GameProcess {
 protected:
  // Script time of the first "script" event doing `what` to `object`, or -1.
  static double actionTime(const GameResult& r, const std::string& what, const std::string& object) {
    for (const json& e : r.trace)
      if (e.value("kind", "") == "script" && e.value("do", "") == what && e.value("object", "") == object)
        return e.value("time", -1.0);
    return -1.0;
  }
  // Time of the first play of `clip` by an object whose path starts with `object`, or -1.
  static double playTime(const GameResult& r, const std::string& clip, const std::string& object) {
    for (const json& e : r.trace)
      if (e.value("kind", "") == "audio" && e.value("clip", "") == clip &&
          e.value("object", "").rfind(object, 0) == 0)
        return e.value("time", -1.0);
    return -1.0;
  }
};

// Beside the parked car's driver door (the entry volume), from the start of City_1.
const char* kGetIn =
    "wait 0.5\n"
    "press Button_OK\n"  // the how-to-play panel
    "wait 0.5\n"
    "teleport Player -43.2 0.15 24.7\n"
    "wait 0.6\n"
    "expect field Buttons_Controller.player_on_spot == true\n"
    "press Button_Enter_Car\n";

TEST_F(CarEffectsRun, IgnitionLoopPopsAndBrakeLampsOfTheDrivenCar) {
  const std::string script = std::string(kGetIn) +
                             "wait 2.6\n"
                             "expect field Buttons_Controller.driving_car == true\n"
                             "expect component Car_Driving/Engine_Start EngineStart.engine_started == true\n"
                             "expect component Car_Driving/Brakelight_L LensFlare.brightness == 0.4\n"
                             "hold Accelerator\n"
                             "wait 1.5\n"
                             "expect field PopsAndBangs.car_rpm >= 2000\n"
                             "release Accelerator\n"
                             "hold Brake\n"
                             "wait 0.3\n"
                             "expect field Brakelights.braking == true\n"
                             "expect component Car_Driving/Brakelight_L LensFlare.brightness == 1\n"
                             "expect component Car_Driving/Brakelight_R LensFlare.brightness == 1\n"
                             "release Brake\n"
                             "wait 0.2\n"
                             "expect component Car_Driving/Brakelight_L LensFlare.brightness == 0.4\n"
                             "quit\n";
  const GameResult r = run("--headless --mobile --scene City_1", script);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double pressed = actionTime(r, "press", "Button_Enter_Car");
  ASSERT_GT(pressed, 0.0);
  EXPECT_NEAR(playTime(r, "car_ignition", "Car_Driving/") - pressed, 1.2, 0.05);
  EXPECT_NEAR(playTime(r, "car_engine_mid", "Car_Driving/") - pressed, 2.0, 0.05);
  const double released = actionTime(r, "release", "Accelerator");
  ASSERT_GT(released, 0.0);
  EXPECT_NEAR(playTime(r, "pops_bangs", "Car_Driving/Pops") - released, 0.0, 0.05);
  EXPECT_EQ(count(r, "audio", "clip", "pops_bangs"), 1);
}

TEST_F(CarEffectsRun, LeavingAsSoonAsTheButtonAllowsLeavesTheEngineOff) {
  const std::string script = std::string(kGetIn) +
                             "wait 1.3\n"
                             "press Button_Enter_Car\n"  // out again
                             "wait 3\n"
                             "expect field Buttons_Controller.driving_car == false\n"
                             "quit\n";
  const GameResult r = run("--headless --mobile --scene City_1", script);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_GT(playTime(r, "car_ignition", ""), 0.0) << "the ignition sounded";
  // Only the one-frame start at the car's spawn, stopped by EngineStart
  // before anything was mixed: the loop never started for the drive.
  const double pressed = actionTime(r, "press", "Button_Enter_Car");
  for (const json& e : r.trace) {
    if (e.value("kind", "") == "audio" && e.value("clip", "") == "car_engine_mid") {
      EXPECT_LT(e.value("time", 0.0), pressed) << e.dump();
    }
  }
}

}  // namespace

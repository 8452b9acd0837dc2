// The player's car in "City_1", driven like a player would, headless: walk
// from the start on the sidewalk round the parked car to its driver's door,
// get in with the enter button, pull out of the parking strip, drive up the
// avenue past 200 m, slow down, turn right at the junction, brake to a stop
// and get out. Then the tilt scheme: a 0.3 g tilt turns the car, asking for
// twice the steering at sensitivity 2, and a phone lying flat does not.
//
// The runs play as on a phone (--mobile: the on-screen pedals and steering
// buttons show). They are open loop (held buttons and waits on a fixed frame time with
// one seed), so they repeat exactly; the checks read the trace.
#include <cmath>

#include "../game_process.h"

namespace {

using gamerun::GameProcess;
using gamerun::GameResult;
using gamerun::json;

const std::string kPanel = "Hud/Buttons_Car/Buttons_Driving/Touch/";  // the touch controls (--mobile)
const std::string kPedals = kPanel + "Controls_Buttons/";

// From the start on the sidewalk: 3.4 s along -x behind the parked car, then
// 2.3 s towards +z into the entry volume beside its driver's door.
const std::string kWalkToTheCar =
    "wait 0.3\n"
    "tap Button_OK\n"  // the how-to-play card, shown by now
    "wait 0.7\n"
    "expect object Info_Panel absent\n"
    "move 0 1 3.4\n"
    "wait 3.5\n"
    "move 1 0 2.3\n"
    "wait 2.5\n"
    "expect field Buttons_Controller.player_on_spot == true\n"
    "expect object Car_Driving exists\n"
    "expect active Hud/Button_Enter_Car\n";

struct Point {
  double t, x, z;
};

std::vector<Point> track(const GameResult& r, const std::string& object) {
  std::vector<Point> out;
  for (const json& e : r.trace)
    if (e.value("kind", "") == "position" && e.value("object", "") == object)
      out.push_back({e["time"].get<double>(), e["x"].get<double>(), e["z"].get<double>()});
  return out;
}

// Degrees of heading (0 = +z, positive towards +x) between two samples.
double heading(const Point& a, const Point& b) { return std::atan2(b.x - a.x, b.z - a.z) * 180.0 / M_PI; }

// The last sample at or before time t.
Point at(const std::vector<Point>& track, double t) {
  Point p = track.front();
  for (const Point& q : track)
    if (q.t <= t) p = q;
  return p;
}

class CityCarRun : public GameProcess {
 protected:
  // Time of the first trace event matching `pred`, or -1.
  template <class Pred>
  static double firstTime(const GameResult& r, Pred pred) {
    for (const json& e : r.trace)
      if (pred(e)) return e["time"].get<double>();
    return -1;
  }
};

TEST_F(CityCarRun, WalkInDriveUpTheAvenueTurnAtAJunctionStopAndGetOut) {
  const std::string script =
      "watch Buttons_Controller.driving_car\n"
      "watch position Player\n" + kWalkToTheCar +
      "press Hud/Button_Enter_Car\n"
      "wait 2.2\n"
      "expect active Hud/Buttons_Car\n"
      "expect inactive CamPivot\n"
      "watch position Car_Driving\n"
      // Out of the parking strip into the inner lane (the road works close
      // the outer one 45 m on): left, then right, and a touch more right.
      "hold " + kPedals + "Accelerator\n"
      "wait 0.4\n"
      "hold " + kPedals + "LeftArrow\n"
      "wait 0.6\n"
      "release " + kPedals + "LeftArrow\n"
      "wait 0.5\n"
      "hold " + kPedals + "RightArrow\n"
      "wait 0.6\n"
      "release " + kPedals + "RightArrow\n"
      "wait 1.8\n"
      "hold " + kPedals + "RightArrow\n"
      "wait 0.12\n"
      "release " + kPedals + "RightArrow\n"
      // Up the avenue, then slow down for the junction 255 m on.
      "wait 3.08\n"
      "release " + kPedals + "Accelerator\n"
      "hold " + kPedals + "Brake\n"
      "wait 2\n"
      "expect component Car_Driving/Brakelight_L LensFlare.brightness == 1\n"
      "expect component Car_Driving/Brakelight_R LensFlare.brightness == 1\n"
      "release " + kPedals + "Brake\n"
      "wait 3.7\n"
      "expect component Car_Driving/Brakelight_L LensFlare.brightness == 0.4\n"
      // Right into the cross street, and stop (let go at a standstill, or
      // the brake would back the car up).
      "hold " + kPedals + "RightArrow\n"
      "wait 1.5\n"
      "release " + kPedals + "RightArrow\n"
      "hold " + kPedals + "Brake\n"
      "wait 1.1\n"
      "release " + kPedals + "Brake\n"
      "wait 1\n"
      "press Hud/Button_Enter_Car\n"
      "wait 0.5\n"
      "expect inactive Player\n"
      "expect field Buttons_Controller.driving_car == true\n"
      "wait 0.3\n"
      "expect active Player\n"
      "expect active CamPivot\n"
      "expect field Buttons_Controller.driving_car == false\n"
      "expect distance Player Car_Driving/Enter_Exit/Enter_Trigger < 1.6\n"
      "wait 0.5\n"
      // The brake lamps light on "Car_Driving" only: once the player has
      // walked off (put 6 m away) the car is "Car_Idle" and braking leaves
      // its lamps at rest.
      "set Brakelights.braking true\n"
      "frames 2\n"
      "expect component Car_Driving/Brakelight_L LensFlare.brightness == 1\n"
      "set Brakelights.braking false\n"
      "frames 2\n"
      "expect component Car_Driving/Brakelight_L LensFlare.brightness == 0.4\n"
      "teleport Player -31.5 0.2 272\n"
      "frames 5\n"
      "expect object Car_Idle exists\n"
      "expect field Buttons_Controller.player_on_spot == false\n"
      "set Brakelights.braking true\n"
      "frames 2\n"
      "expect component Car_Idle/Brakelight_L LensFlare.brightness == 0.4\n"
      "expect component Car_Idle/Brakelight_R LensFlare.brightness == 0.4\n"
      "quit\n";
  const GameResult r = run("--headless --mobile --seed 3 --scene City_1", script);
  ASSERT_EQ(r.exit_code, 0) << r.output;

  // The getting in: driving_car 0.8 s after the press, the ignition at 1.2 s
  // and the engine loop at 2.0 s.
  const double pressed = firstTime(r, [](const json& e) {
    return e.value("kind", "") == "script" && e.value("do", "") == "press" &&
           e.value("object", "") == "Hud/Button_Enter_Car";
  });
  ASSERT_GE(pressed, 0);
  const double driving = firstTime(r, [](const json& e) {
    return e.value("kind", "") == "watch" && e.value("field", "") == "Buttons_Controller.driving_car" &&
           e.value("value", false);
  });
  const double ignition = firstTime(r, [](const json& e) {
    return e.value("kind", "") == "audio" && e.value("clip", "") == "car_ignition";
  });
  const double engine = firstTime(r, [&](const json& e) {
    return e.value("kind", "") == "audio" && e.value("clip", "") == "car_engine_mid" &&
           e.value("object", "") == "Car_Driving/Engine_Sound" && e["time"].get<double>() > pressed;
  });
  const double frame = 1 / 60.0 + 1e-3;
  EXPECT_NEAR(driving - pressed, 0.8, frame);
  EXPECT_NEAR(ignition - pressed, 1.2, 2 * frame);
  EXPECT_NEAR(engine - pressed, 2.0, 2 * frame);

  // More than 200 m up the avenue (its northbound lanes run from x = -49.5
  // to -42.5), then into the cross street to the east, standing still.
  const std::vector<Point> car = track(r, "Car_Driving");
  ASSERT_GT(car.size(), 100u);
  const Point start = car.front();
  double furthest_in_avenue = 0;
  for (const Point& p : car)
    if (p.x > -50 && p.x < -42) furthest_in_avenue = std::max(furthest_in_avenue, p.z - start.z);
  EXPECT_GT(furthest_in_avenue, 200.0);
  const Point end = car.back();
  EXPECT_GT(end.x, -40.0) << "turned into the street east of the avenue";
  EXPECT_NEAR(end.z, 280.0, 8.0) << "at the junction 255 m up";
  const Point before_end = at(car, end.t - 0.5);
  EXPECT_LT(std::hypot(end.x - before_end.x, end.z - before_end.z), 0.3) << "stopped";
  const Point turning_from = at(car, end.t - 4.0);
  EXPECT_GT(heading(turning_from, end), 30.0) << "the car turned right";

  // Out beside the driver's door, which faces the car's left.
  const std::vector<Point> player = track(r, "Player");
  ASSERT_FALSE(player.empty());
  const double put_away = firstTime(r, [](const json& e) {
    return e.value("kind", "") == "script" && e.value("do", "") == "teleport";
  });
  ASSERT_GT(put_away, 0);
  const Point out = at(player, put_away - 1e-3);
  EXPECT_LT(std::hypot(out.x - end.x, out.z - end.z), 3.0);
  // Which way the car faces: from where it was 2 m before it stopped.
  Point rolling = car.front();
  for (const Point& p : car)
    if (std::hypot(p.x - end.x, p.z - end.z) > 2.0) rolling = p;
  const double fx = end.x - rolling.x, fz = end.z - rolling.z, len = std::hypot(fx, fz);
  ASSERT_GT(len, 0.5);
  const double to_the_right = ((out.x - end.x) * fz - (out.z - end.z) * fx) / len;
  EXPECT_LT(to_the_right, -0.8) << "on the car's left, where the driver's door is";
}

// Out of the parking strip by tilt alone, at sensitivity 1 and 2: a phone
// lying flat (a little sideways) keeps the car straight; a 0.3 g tilt to the
// left turns it, with 0.54 of full lock at sensitivity 1 and all of it at 2.
TEST_F(CityCarRun, ATiltTurnsTheCarMoreAtSensitivityTwoAndAFlatPhoneDoesNot) {
  const std::string tilt_pedals = kPanel + "Controls_Tilt/";
  double turned[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const int sensibility = i + 1;
    SCOPED_TRACE(sensibility);
    const std::string script =
        "set Controller.control 1\n"
        "set Controller.sensibility " + std::to_string(sensibility) + "\n" + kWalkToTheCar +
        "press Hud/Button_Enter_Car\n"
        "wait 2.2\n"
        "expect active " + tilt_pedals + "Accelerator\n"
        "expect inactive " + kPedals + "LeftArrow\n"
        "tilt 0.15 0 -0.99\n"  // flat on a table
        "watch position Car_Driving\n"
        "hold " + tilt_pedals + "Accelerator\n"
        "wait 1.5\n"
        "expect component Car_Driving CarPhysicsController.steer == 0\n"
        "tilt -0.3 -0.95 0\n"  // held up, left edge down
        "wait 0.5\n"
        // 1.8 x 0.3 g x the sensitivity, as a share of full lock (cut to 1).
        + (sensibility == 1 ? "expect component Car_Driving CarPhysicsController.steer < -0.53\n"
                              "expect component Car_Driving CarPhysicsController.steer > -0.55\n"
                            : "expect component Car_Driving CarPhysicsController.steer == -1\n") +
        "tilt 0 -1 0\n"
        "release " + tilt_pedals + "Accelerator\n"
        "hold " + tilt_pedals + "Brake\n"
        "wait 0.6\n"
        "quit\n";
    const GameResult r = run("--headless --mobile --seed 3 --scene City_1", script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<Point> car = track(r, "Car_Driving");
    ASSERT_GT(car.size(), 20u);
    const double t0 = car.front().t;
    const Point a = at(car, t0 + 0.9), b = at(car, t0 + 1.5), c = at(car, t0 + 2.0), d = at(car, t0 + 2.2);
    EXPECT_NEAR(heading(a, b), 0.0, 1.0) << "flat: straight on";
    turned[i] = heading(c, d) - heading(a, b);
  }
  std::printf("heading after 0.5 s of 0.3 g: %.1f deg at sensitivity 1, %.1f at 2\n", turned[0], turned[1]);
  // Turned left; no less at sensitivity 2 (the wheels turn at a limited rate,
  // so half a second shows little of the larger angle).
  EXPECT_LT(turned[0], -10.0);
  EXPECT_LE(turned[1], turned[0]);
}

// On the desktop the enter-vehicle button of the third-person input (F, a
// gamepad's Y) presses the shown enter/exit button: in, a short drive on the
// keyboard's throttle, out again.
TEST_F(CityCarRun, TheEnterVehicleKeyOrPadButtonGetsInAndOut) {
  for (const char* press : {"key F press", "pad y press"}) {
    SCOPED_TRACE(press);
    const std::string script = kWalkToTheCar + std::string(press) +
                               "\n"
                               "wait 0.9\n"
                               "expect field Buttons_Controller.driving_car == true\n"
                               "expect inactive Player\n"
                               "watch position Car_Driving\n"
                               "hold-key W 1.5\n"
                               "wait 2\n" +
                               press +
                               "\n"
                               "wait 0.8\n"
                               "expect field Buttons_Controller.driving_car == false\n"
                               "expect active Player\n"
                               "expect active CamPivot\n"
                               "quit\n";
    const GameResult r = run("--headless --seed 3 --scene City_1", script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<Point> car = track(r, "Car_Driving");
    ASSERT_FALSE(car.empty());
    EXPECT_GT(car.back().z - car.front().z, 3.0) << "driven forward on W";
  }
}

}  // namespace

// The character on foot in "City_1", headless, driven like a player with the
// move axes and the buttons: a walk of 50 m along the sidewalk and a run
// across a street over both kerbs, a jump onto a kerb, crouching and a roll,
// the plaza's ramp at the sloped walking speed, a walk off the quay into
// the water, and a ride on one of the vehicles parked by the start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../game_process.h"

using gamerun::GameResult;
using nlohmann::json;

namespace {

struct Point {
  double t, x, y, z;
};

class WalkRun : public gamerun::GameProcess {
 protected:
  // The move axes are relative to the camera: a short calibration walk
  // finds which world direction "forward" is, so the runs below can walk
  // along world axes whatever the camera's heading.
  void SetUp() override {
    GameProcess::SetUp();
    // The first second turns the character from its own heading onto the
    // camera's; the last second is a straight line.
    const GameResult r = run("--headless --scene City_1 --seconds 4",
                             "frames 2\nwatch position Player\nmove 0 1\nwait 3\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto p = positions(r);
    ASSERT_GE(p.size(), 2u) << "the character walked";
    const Point* from = &p.front();
    for (const Point& q : p)
      if (q.t <= p.back().t - 1.0) from = &q;
    const double dx = p.back().x - from->x, dz = p.back().z - from->z;
    ASSERT_GT(std::hypot(dx, dz), 1.0) << r.output;
    forward_x_ = dx / std::hypot(dx, dz);
    forward_z_ = dz / std::hypot(dx, dz);
  }

  // "move <x> <y>" that walks towards world (wx, wz).
  std::string moveToward(double wx, double wz, double amount = 1.0) const {
    const double right_x = forward_z_, right_z = -forward_x_;
    const double mx = (wx * right_x + wz * right_z) * amount, my = (wx * forward_x_ + wz * forward_z_) * amount;
    return "move " + std::to_string(mx) + " " + std::to_string(my) + "\n";
  }

  static std::vector<Point> positions(const GameResult& r, const std::string& object = "Player") {
    std::vector<Point> out;
    for (const json& e : r.trace)
      if (e.value("kind", "") == "position" && e.value("object", "") == object)
        out.push_back({e["time"].get<double>(), e["x"].get<double>(), e["y"].get<double>(), e["z"].get<double>()});
    return out;
  }

  double forward_x_ = 0.0, forward_z_ = 1.0;
};

TEST_F(WalkRun, FiftyMetresAlongTheSidewalkThenARunAcrossAStreetOverBothKerbs) {
  // The start is on the avenue's east sidewalk (x = -38), which runs north;
  // half a metre towards the kerb the line passes clear of the benches.
  const std::string script =
      "frames 2\n"
      "teleport Player -38.5 0.15 21\n"
      "watch position Player\n" +
      moveToward(0, 1) +
      "wait 4\n"
      "expect component Player ThirdPersonController.IsGrounded == true\n"
      "expect component Player ThirdPersonController.VelocityMultiplier > 0.49\n"
      "expect component Player ThirdPersonController.VelocityMultiplier < 0.51\n"
      "wait 31\n"
      "expect distance Player Player_Start >= 50\n"
      "hold-key LeftShift 12\n"
      "wait 6\n"
      "expect component Player ThirdPersonController.IsRunning == true\n"
      "expect component Player ThirdPersonController.VelocityMultiplier > 1.48\n"
      "wait 6\n"
      "move 0 0\n"
      "wait 1\n"
      "expect component Player ThirdPersonController.IsMoving == false\n"
      "expect component Player ThirdPersonController.IsDead == false\n";
  const GameResult r = run("--headless --scene City_1 --seconds 50", script);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto p = positions(r);
  ASSERT_FALSE(p.empty());
  double lowest_while_running = 1.0, widest = 0.0;
  for (const Point& q : p) {
    if (q.t > 36.0) lowest_while_running = std::min(lowest_while_running, q.y);
    widest = std::max(widest, std::abs(q.x + 38.0));
  }
  EXPECT_LT(widest, 1.5) << "kept to the sidewalk's line";
  EXPECT_LT(lowest_while_running, 0.05) << "down the kerb onto the street";
  EXPECT_NEAR(p.back().y, 0.15, 0.03) << "and up the far kerb onto the next sidewalk";
  EXPECT_GT(p.back().z, 21.0 + 50.0 + 12.0 * 4.0) << "running covers three times the walking pace";
}

TEST_F(WalkRun, AJumpOntoAKerbACrouchWhileHeldAndARoll) {
  // On the street just south of the kerb at z = 82 (the sidewalk beyond).
  const std::string script = "frames 2\nteleport Player -38.7 0 78\nwait 0.5\n" + moveToward(0, 1) +
                             "wait 1.2\n"
                             "key Space press\n"
                             "frames 3\n"
                             "expect component Player ThirdPersonController.IsJumping == true\n"
                             "expect component Player ThirdPersonController.IsGrounded == false\n"
                             "wait 2\n"
                             "expect component Player ThirdPersonController.IsJumping == false\n"
                             "expect component Player ThirdPersonController.IsGrounded == true\n"
                             "expect position Player near -38.7 0.15 84 2.5\n"
                             "move 0 0\n"
                             "key C down\n"
                             "wait 0.5\n"
                             "expect component Player ThirdPersonController.IsCrouched == true\n"
                             "key C up\n"
                             "frames 2\n"
                             "expect component Player ThirdPersonController.IsCrouched == false\n" +
                             moveToward(0, 1) +
                             "wait 1\n"
                             "key Q press\n"
                             "wait 0.3\n"
                             "expect component Player ThirdPersonController.IsRolling == true\n"
                             "expect component Player ThirdPersonController.CanMove == false\n"
                             "wait 1.5\n"
                             "expect component Player ThirdPersonController.IsRolling == false\n"
                             "expect component Player ThirdPersonController.CanMove == true\n";
  const GameResult r = run("--headless --scene City_1 --seconds 12", script);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(WalkRun, ThePlazaRampIsWalkedUpAtTheSlopedWalkingSpeed) {
  // The ramp at the plaza's west side rises 1.2 m over 8 m towards east
  // (8.5 degrees): the walking speed factor falls to 0.5 - 8.5 / 400.
  const std::string script = "frames 2\nteleport Player 66 0.15 26\nwait 0.5\n" + moveToward(1, 0) +
                             "wait 7.5\n"
                             "expect component Player ThirdPersonController.GroundAngle > 8\n"
                             "expect component Player ThirdPersonController.GroundAngle < 9\n"
                             "expect component Player ThirdPersonController.VelocityMultiplier > 0.47\n"
                             "expect component Player ThirdPersonController.VelocityMultiplier < 0.49\n"
                             "expect position Player near 76 0.75 26 2\n";  // on the ramp, 4 m up its 8

  const GameResult r = run("--headless --scene City_1 --seconds 10", script);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(WalkRun, WalkingOffTheQuayIntoTheWaterKillsWithLifeBarAtZero) {
  // Through the railing's gap by the quay's west ramp, south into the water.
  const std::string script = "frames 2\nteleport Player -260 0.15 -455\nwait 0.5\n" + moveToward(0, -1) +
                             "wait 6\n"
                             "expect log Killed by Dead Zone\n"
                             "expect component Player ThirdPersonController.IsDead == true\n"
                             "expect field LifeBar.life == 0\n";
  const GameResult r = run("--headless --scene City_1 --seconds 9", script);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

// The vehicles the character may ride stand in the parking strip across the
// avenue from the start (its southbound side, clear of the player's car and
// the lanes it drives up), in every city scene.
struct ParkedVehicle {
  const char* name;
  double x, z;
};
constexpr ParkedVehicle kParked[] = {
    {"Parked_Sedan", -60.5, 27.6}, {"Parked_Motorcycle", -60.5, 33.0}, {"Parked_Hatchback", -60.5, 37.8}};

class ParkedVehicles : public gamerun::GameProcess, public ::testing::WithParamInterface<const char*> {};

TEST_P(ParkedVehicles, StandOnTheirWheelsWhereTheyAreParkedAShortWalkFromTheStart) {
  std::string script = "frames 2\nwait 3\n";
  for (const ParkedVehicle& v : kParked) {
    // Settled on the springs (the root sits at road level), not rolled off.
    script += "expect position " + std::string(v.name) + " near " + std::to_string(v.x) + " 0 " +
              std::to_string(v.z) + " 0.15\n";
    script += "expect distance " + std::string(v.name) + " Player < 30\n";
  }
  const GameResult r = run(std::string("--headless --scene ") + GetParam() + " --seconds 4", script);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cities, ParkedVehicles, ::testing::Values("City_1", "City_2", "City_Day", "City_Night"));

TEST_F(WalkRun, WalkToAParkedSedanGetOnRideFiftyMetresAndGetOffBesideIt) {
  // West across the avenue behind the player's car, then north into the
  // sedan's entry volume from the road. Riding, the move axes are the
  // vehicle's own (x steers, y is the throttle): full left lock pulls out of
  // the parking strip, opposite lock straightens up in the lane, then
  // straight on south down the avenue.
  const std::string script =
      "frames 2\n"
      "watch position Player\n"
      "watch position Parked_Sedan\n" +
      moveToward(-1, 0) + "wait 14.5\n" + moveToward(0, 1) +
      "wait 3.5\n"
      "move 0 0\n"
      "wait 0.3\n"
      "expect component Player ThirdPersonController.ToEnterVehicle == true\n"
      "key F press\n"
      "frames 2\n"
      "expect component Player ThirdPersonController.IsDriving == true\n"
      "move -1 0.6\n"
      "wait 2.8\n"
      "move 1 0.6\n"
      "wait 1.4\n"
      "move 0 1\n"
      "wait 3.5\n"
      "move 0 0\n"
      "key E down\n"  // the brake
      "wait 3\n"
      "key E up\n"
      "key F press\n"
      "frames 3\n"
      "expect component Player ThirdPersonController.IsDriving == false\n"
      "expect component Player ThirdPersonController.IsDead == false\n"
      "wait 1\n";
  const GameResult r = run("--headless --scene City_1 --seconds 36", script);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto car = positions(r, "Parked_Sedan"), me = positions(r);
  ASSERT_GE(car.size(), 2u);
  ASSERT_GE(me.size(), 2u);
  const Point& parked = car.front();
  const Point& stopped = car.back();
  EXPECT_GE(std::hypot(stopped.x - parked.x, stopped.z - parked.z), 50.0) << "rode 50 m";
  // The avenue's centre line is at x = -51; the parked cars of this side
  // stand at -60.5.
  EXPECT_LT(stopped.x, -51.0) << "kept to the southbound half of the avenue";
  EXPECT_GT(stopped.x, -58.5) << "out of the parking strip, clear of the parked cars";
  // The heading while braking, for the side it is left on: from 1.5 s
  // before it came to rest (the trace goes on with millimetre creeps).
  double rest_t = stopped.t;
  for (auto q = car.rbegin(); q != car.rend() && std::hypot(q->x - stopped.x, q->z - stopped.z) < 0.1; ++q)
    rest_t = q->t;
  const Point* before = &car.front();
  for (const Point& q : car)
    if (q.t <= rest_t - 1.5) before = &q;
  const double fx = stopped.x - before->x, fz = stopped.z - before->z, fn = std::hypot(fx, fz);
  ASSERT_GT(fn, 1.0) << "still rolling 1.5 s before it stopped";
  double farthest_from_car = 0.0, lowest = 1.0;
  size_t k = 0;
  for (const Point& q : me) {
    // The car's last traced position at or before this point of the ride.
    while (k + 1 < car.size() && car[k + 1].t <= q.t) ++k;
    if (q.t < rest_t && std::hypot(car[k].x - parked.x, car[k].z - parked.z) > 0.5)
      farthest_from_car = std::max(farthest_from_car, std::hypot(q.x - car[k].x, q.z - car[k].z));
    lowest = std::min(lowest, q.y);
  }
  EXPECT_LT(farthest_from_car, 1.5) << "carried on the seat all the ride";
  EXPECT_GT(lowest, -0.1) << "never below the road";
  // Off to the car's left, on the road beside it.
  const Point& off = me.back();
  const double left_x = -fz / fn, left_z = fx / fn;
  EXPECT_GT((off.x - stopped.x) * left_x + (off.z - stopped.z) * left_z, 0.6) << "on its left";
  EXPECT_LT(std::hypot(off.x - stopped.x, off.z - stopped.z), 2.0);
  EXPECT_NEAR(off.y, 0.0, 0.05);
}

}  // namespace

// The motorbike on the road: a straight run of 200 m on its wheels with the
// gearbox shifting up, a steady circle leaning into the turn, standing
// upright at rest (and righting itself after a push), the steering steps of
// the two control schemes, and the wheelie limit.
#include <gtest/gtest.h>

#include <cmath>

#include "moto_fixture.h"

namespace engine::kits::test {
namespace {

TEST_F(MotoTest, RidesTwoHundredMetresStraightWithoutFalling) {
  makeBike();
  seconds(0.5f);
  const Vec3 start = root().position();
  bike->throttle = 1.0f;
  float worst_lean = 0.0f, lowest_up = 1.0f, last_rpm = 0.0f;
  int last_gear = bike->gear(), upshifts = 0, rpm_drops_without_shift = 0, since_shift = 99;
  int frames = 0;
  while (root().position().z - start.z < 200.0f && frames < 60 * 50) {
    steps(1);
    ++frames;
    worst_lean = std::max(worst_lean, std::abs(bike->lean()));
    lowest_up = std::min(lowest_up, root().up().y);
    if (bike->gear() > last_gear) ++upshifts, since_shift = 0;
    // Within a gear the engine only revs up while the throttle is open (the
    // rev counter takes a few steps to fall after an upshift).
    else if (++since_shift > 25 && bike->rpm() < last_rpm - 1.0f) ++rpm_drops_without_shift;
    EXPECT_GE(bike->gear(), last_gear) << "shifted down under full throttle";
    last_gear = bike->gear();
    last_rpm = bike->rpm();
  }
  EXPECT_GE(root().position().z - start.z, 200.0f) << "too slow: " << bike->speed() << " m/s";
  EXPECT_FALSE(bike->crashed());
  EXPECT_LT(worst_lean, 3.0f);
  EXPECT_GT(lowest_up, 0.95f);  // a wheelie stays a small one
  EXPECT_LT(std::abs(root().position().x - start.x), 1.0f);
  EXPECT_GE(upshifts, 3);
  EXPECT_EQ(rpm_drops_without_shift, 0);
  EXPECT_GT(bike->speed(), 30.0f);  // over 108 km/h after 200 m of full throttle
}

TEST_F(MotoTest, StandsUprightAtRestAndRightsItselfAfterAPush) {
  makeBike();
  seconds(3.0f);
  EXPECT_GT(root().up().y, 0.999f);
  EXPECT_LT(glm::length(bike->body()->velocity()), 0.05f);
  EXPECT_FALSE(bike->crashed());
  // A shove at the saddle that would tip a free bike over: the balance
  // takes the lean back.
  bike->body()->addForceAtPosition(root().right() * 150.0f, root().transformPoint({0, 1.0f, 0}),
                                   ForceMode::Impulse);
  float worst = 0.0f;
  for (int i = 0; i < 150; ++i) {
    steps(1);
    worst = std::max(worst, std::abs(bike->lean()));
  }
  EXPECT_GT(worst, 1.0f);
  EXPECT_LT(std::abs(bike->lean()), 0.3f);
  EXPECT_FALSE(bike->crashed());
}

struct TurnCase {
  float steer;   // held steering
  float speed;   // m/s
};

TEST_F(MotoTest, LeansIntoATurnAndHoldsACircle) {
  for (const TurnCase c : {TurnCase{1.0f, 8.0f}, TurnCase{-1.0f, 8.0f}, TurnCase{0.5f, 14.0f}}) {
    SCOPED_TRACE("steer " + std::to_string(c.steer) + " at " + std::to_string(c.speed) + " m/s");
    makeBike(false, {float(c.steer * 10.0f), 0, 0});
    seconds(0.5f);
    for (int i = 0; i < 60 * 6 && bike->speed() < c.speed - 0.2f; ++i) {
      cruise(c.speed);
      steps(1);
    }
    bike->steer_input = c.steer;
    // Settle into the turn, then ride two whole laps (their points average
    // to the circle's centre).
    for (int i = 0; i < 100; ++i) {
      cruise(c.speed);
      steps(1);
    }
    std::vector<Vec3> path;
    float turned = 0.0f, lean_sum = 0.0f, lean_error = 0.0f;
    Vec3 heading = root().forward();
    int n = 0;
    while (std::abs(turned) < 4.0f * 3.14159f && n < 60 * 90) {
      cruise(c.speed);
      steps(1);
      ++n;
      const Vec3 now = root().forward();
      turned += std::asin(std::clamp(glm::cross(heading, now).y, -1.0f, 1.0f));
      heading = now;
      path.push_back(root().position());
      lean_sum += bike->lean();
      lean_error = std::max(lean_error, std::abs(bike->lean() - bike->targetLean()));
    }
    ASSERT_FALSE(bike->crashed());
    ASSERT_GE(std::abs(turned), 4.0f * 3.14159f) << "the bike did not come round";
    EXPECT_EQ(turned > 0, c.steer > 0);  // right steering turns right
    const float mean_lean = lean_sum / float(n);
    EXPECT_EQ(mean_lean > 0, c.steer > 0) << "leans out of the turn";
    // The lean that balances the turn: tan(lean) = v^2 / (g r).
    Vec3 centre(0.0f);
    for (const Vec3& p : path) centre += p;
    centre /= float(path.size());
    float r_min = 1e9f, r_max = 0.0f;
    for (const Vec3& p : path) {
      const float r = glm::length(Vec3(p.x - centre.x, 0, p.z - centre.z));
      r_min = std::min(r_min, r);
      r_max = std::max(r_max, r);
    }
    const float r = 0.5f * (r_min + r_max);
    EXPECT_LT(r_max - r_min, 0.15f * r) << "not a circle: radius " << r_min << ".." << r_max;
    const float balanced = glm::degrees(std::atan(c.speed * c.speed / (9.81f * r)));
    EXPECT_NEAR(std::abs(mean_lean), balanced, 4.0f) << "radius " << r;
    EXPECT_LT(lean_error, 4.0f);
    EXPECT_LT(std::abs(bike->speed() - c.speed), 1.0f);
    world.destroy(&root());
    steps(1);
  }
}

struct SteerCase {
  int control;
  float input;        // steer_input (buttons) or tilt in g
  float sensibility;
  std::vector<float> expected;  // steering value after each physics step
};

TEST_F(MotoTest, SteeringWalksToItsTargetByTheSchemeStep) {
  const SteerCase cases[] = {
      {0, 1.0f, 1.0f, {0.07f, 0.14f, 0.21f}},
      {0, -0.1f, 1.0f, {-0.07f, -0.1f, -0.1f}},
      {1, 0.5f, 1.0f, {0.4f, 0.8f, 0.9f}},   // 1.8 x 0.5 g
      {1, 0.5f, 2.0f, {0.4f, 0.8f, 1.0f}},   // 1.8 held at the limit
      {1, -0.2f, 1.0f, {-0.36f, -0.36f}},
  };
  makeBike();
  seconds(0.5f);
  for (const SteerCase& c : cases) {
    SCOPED_TRACE("control " + std::to_string(c.control) + " input " + std::to_string(c.input));
    bike->steer_input = bike->tilt = 0.0f;
    bike->control = 0;
    steps(40);  // back to straight
    ASSERT_NEAR(bike->steer(), 0.0f, 1e-6f);
    bike->control = c.control;
    bike->sensibility = c.sensibility;
    (c.control == 0 ? bike->steer_input : bike->tilt) = c.input;
    for (float want : c.expected) {
      steps(1);
      EXPECT_NEAR(bike->steer(), want, 1e-5f);
    }
  }
  // At rest the front wheel turns by the whole low-speed limit.
  bike->control = 0;
  bike->steer_input = 1.0f;
  steps(20);
  EXPECT_NEAR(bike->steerAngle(), bike->tuning.steer_max_deg, 0.5f);
}

TEST_F(MotoTest, SteeringLimitFallsWithSpeed) {
  makeBike();
  seconds(0.5f);
  bike->throttle = 1.0f;
  bike->steer_input = 0.0f;
  while (bike->speed() < 25.0f) steps(1);
  bike->throttle = 0.3f;
  bike->steer_input = 1.0f;
  steps(20);
  // At 25 m/s a 45 degree lean allows a turn of v^2 / g = 64 m radius:
  // atan(1.5 m / 64 m), about 1.4 degrees of steering.
  EXPECT_GT(bike->steerAngle(), 0.5f);
  EXPECT_LT(bike->steerAngle(), 2.0f);
  steps(100);
  EXPECT_FALSE(bike->crashed());
  EXPECT_LE(std::abs(bike->lean()), bike->tuning.max_lean_deg + 3.0f);
}

// A phone rider floors the throttle and steers at once: the front tyre must
// stay on the road (a wheelie under full drive used to lift it, and the bike
// then went straight on), so the turn is about as tight as at half throttle.
TEST_F(MotoTest, TurnsAtFullThrottleAboutAsTightlyAsAtHalfThrottle) {
  struct Run {
    float radius;        // m, distance travelled / heading turned
    float front_down;    // share of the steps with the front wheel on the road
  };
  auto ride = [&](float speed, float throttle) {
    makeBike();
    seconds(0.5f);
    bike->throttle = 1.0f;
    while (bike->speed() < speed) steps(1);
    bike->throttle = throttle;
    bike->steer_input = -1.0f;
    const Vec3 heading0 = root().forward();
    Vec3 last = root().position();
    float travelled = 0.0f;
    int front_down = 0;
    const int n = 60;  // 1.2 s
    for (int i = 0; i < n; ++i) {
      steps(1);
      travelled += glm::length(root().position() - last);
      last = root().position();
      WheelCollider* front = bike->front_wheel.get()->getComponent<WheelCollider>();
      if (front->isGrounded()) ++front_down;
    }
    EXPECT_FALSE(bike->crashed());
    const float turned = std::asin(std::clamp(glm::cross(heading0, root().forward()).y, -1.0f, 1.0f));
    EXPECT_LT(turned, 0.0f) << "left steering turns left";
    const Run run{travelled / std::max(1e-3f, std::abs(turned)), float(front_down) / float(n)};
    world.destroy(&root());
    steps(1);
    return run;
  };
  for (const float speed : {10.0f, 20.0f}) {
    SCOPED_TRACE("at " + std::to_string(speed) + " m/s");
    const Run half = ride(speed, 0.5f);
    const Run full = ride(speed, 1.0f);
    // The run up at full throttle may start with the nose up: it comes down
    // within a few steps of steering.
    EXPECT_GE(full.front_down, 0.85f);
    EXPECT_LT(full.radius, 1.25f * half.radius) << "full throttle " << full.radius << " m, half "
                                                << half.radius << " m";
  }
}

TEST_F(MotoTest, BrakesStopTheBikeAndABrakeFromAStandstillBacksItUp) {
  makeBike();
  seconds(0.5f);
  bike->throttle = 1.0f;
  while (bike->speed() < 20.0f) steps(1);
  bike->throttle = 0.0f;
  bike->brake = 1.0f;
  const float z0 = root().position().z;
  int n = 0;
  while (bike->speed() > 0.2f && n < 600) steps(1), ++n;
  EXPECT_LT(n * 0.02f, 4.0f);  // from 72 km/h
  EXPECT_LT(root().position().z - z0, 45.0f);
  EXPECT_FALSE(bike->crashed());
  EXPECT_GT(root().up().y, 0.95f);  // no stoppie over the bars
  seconds(2.0f);
  EXPECT_LT(bike->speed(), -1.0f);
  EXPECT_GE(bike->speed(), -bike->tuning.reverse_speed - 0.3f);
  EXPECT_EQ(bike->gear(), 0);
}

}  // namespace
}  // namespace engine::kits::test

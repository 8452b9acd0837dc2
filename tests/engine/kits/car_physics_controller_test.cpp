// The car physics controller on the showroom's cars, on a flat box ground:
// straight runs at full throttle, the gearbox, braking, reverse, turning,
// the handbrake, the differential, and the handling data reader.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/kits/car_handling.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"
#include "engine/physics/physics.h"
#include "engine/render/content/vehicles.h"

namespace engine::test {
namespace {

using kits::CarHandling;
using kits::CarHandlingTable;
using kits::CarPhysicsController;

// Spawns cars into a world with physics, sets the controller's pedal and steering fields directly,
// advances the world by fixed steps and reads back speed, gear, angles and positions. CarTest
// supplies the ground and two ways to get a car: car() spawns one ready to drive, fromData() fills
// in a DrivableCar component as scene data would. Tests that drive several cars in turn start each
// on the same spot, so a car is destroyed and a step run before the next appears. The differential
// and handling data tests call their functions directly and need no physics.
WorldOptions assetOptions() {
  WorldOptions o;
  o.assets_dir = STREETHEAT_ASSETS_DIR;
  return o;
}

class CarTest : public ::testing::Test {
 protected:
  CarTest() : world(assetOptions()) {
    Log::setEcho(false);
    installPhysics(world);
    Object* ground = world.createObject("Ground");
    // Centred half a metre down and 1 m thick, the box has its top face at y = 0. It reaches 1500
    // m each way from the origin, which leaves ample room beyond the 200 m run and the braking
    // after it.
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(3000, 1, 3000);
  }

  // A car of the named vehicle standing at the origin facing +z.
  CarPhysicsController* car(const std::string& model) {
    return kits::spawnDrivableCar(world, model, Vec3(0, 0.05f, 0), Quat(1, 0, 0, 0), "Car_Driving");
  }
  // The scene-data way: fields set before the component is created.
  kits::DrivableCar* fromData(const std::string& name, const std::string& model, const std::string& handling = {}) {
    Object* o = world.createObject(name);
    // Inactive while the fields are filled in, so the component does not start without its model.
    // Switching the object on builds the car at once: callers read controller() without running a
    // frame.
    o->setActive(false);
    auto* d = o->addComponent<kits::DrivableCar>();
    d->model = model;
    d->handling = handling;
    o->setActive(true);
    return d;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime);
  }
  // Rounds to the nearest whole step. Without the 0.5, a quotient such as 49.99 would lose a step
  // when cut to an integer.
  void seconds(float s) { steps(int(s / world.time().fixedDeltaTime + 0.5f)); }

  World world;
};

// The number in a name is the position in the whole vehicle list, counted from 1. An entry that is
// not a car is skipped but still uses up its number, so later names do not shift.
std::vector<std::string> showroomCars() {
  std::vector<std::string> out;
  for (size_t i = 0; i < playerVehicles().size(); ++i)
    if (playerVehicles()[i].kind == VehicleKind::Car) out.push_back("vehicle_" + std::to_string(i + 1));
  return out;
}

struct RunFigures {
  // Negative until 100 km/h is reached; the run tests for that to record only the first crossing.
  float seconds_to_100 = -1;  // s
  float braking = -1;         // m from the speed at the press to a stop
};

// One continuous run per car, where each phase starts from the state the last one left: settle,
// full throttle, full brake, reverse, forward again. Reordering the phases would change what the
// later checks measure.
TEST_F(CarTest, EveryShowroomCarDrivesStraightShiftsUpBrakesAndReverses) {
  const std::vector<std::string> cars = showroomCars();
  ASSERT_EQ(cars.size(), 9u);
  std::map<std::string, RunFigures> figures;
  for (const std::string& model : cars) {
    SCOPED_TRACE(model + " (" + findVehicle(model)->name + ")");
    CarPhysicsController* c = car(model);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->wheelCount(), 4u);
    Object& o = c->object();
    seconds(1.0f);
    EXPECT_LT(c->speedKmh(), 1.0f) << "settles on its springs";
    EXPECT_EQ(c->gear(), 1);
    EXPECT_NEAR(c->rpm(), c->tuning().idle_rpm, 50.0f);

    // Full throttle for 200 m: upright, in its lane, gears only going up.
    RunFigures& f = figures[model];
    c->throttle = 1.0f;
    int top_gear = 1, last_gear = 1;
    float worst_lean = 1.0f, worst_drift = 0.0f, t = 0.0f;
    // The time limit ends the loop for a car that never gets there, and the distance check after
    // it then reports the failure.
    while (o.position().z < 200.0f && t < 40.0f) {
      steps(1);
      t += world.time().fixedDeltaTime;
      if (f.seconds_to_100 < 0 && c->speedKmh() >= 100.0f) f.seconds_to_100 = t;
      EXPECT_GE(c->gear(), last_gear) << "shifted down at full throttle at " << t << " s";
      last_gear = c->gear();
      top_gear = std::max(top_gear, c->gear());
      // The y of the car's up vector is the cosine of its lean, so the 0.95 asked for below allows
      // about 18 degrees.
      worst_lean = std::min(worst_lean, o.up().y);
      // The car starts at x = 0 heading along +z, so its x is the sideways drift.
      worst_drift = std::max(worst_drift, std::abs(o.position().x));
      EXPECT_LE(c->rpm(), c->redlineRpm() + 100.0f);
    }
    EXPECT_GE(o.position().z, 200.0f) << "took over 40 s";
    EXPECT_GT(worst_lean, 0.95f) << "leaned or rolled over";
    EXPECT_LT(worst_drift, 3.5f) << "left its lane";
    EXPECT_GE(top_gear, 3) << "did not shift up through the gears";

    // On to 100 km/h if not there yet, then full brake.
    while (c->speedKmh() < 100.0f && t < 60.0f) {
      steps(1);
      t += world.time().fixedDeltaTime;
    }
    ASSERT_GE(c->speedKmh(), 100.0f);
    // Still negative only if the 200 m ended below 100 km/h. The clock ran on from the same start,
    // so the figure compares with those of the other cars.
    if (f.seconds_to_100 < 0) f.seconds_to_100 = t;
    // In m/s, as the stopping distance v * v / (2 * a) needs. From 100 km/h, v is 27.8 and the
    // bounds below come to about 24.6 m and 65.5 m.
    const float v = c->forwardSpeed();
    const float from = o.position().z;
    c->throttle = 0.0f;
    c->brake = 1.0f;
    float stop_t = 0;
    // Ends just above a standstill, because the brake held any longer selects reverse and would
    // spoil the distance.
    while (c->forwardSpeed() > 0.5f && stop_t < 15.0f) {
      steps(1);
      stop_t += world.time().fixedDeltaTime;
    }
    f.braking = o.position().z - from;
    // Between a grip of 1.6 g (too good to be true) and 0.6 g (a poor car).
    EXPECT_GT(f.braking, v * v / (2 * 1.6f * 9.81f));
    EXPECT_LT(f.braking, v * v / (2 * 0.6f * 9.81f));
    EXPECT_GT(o.up().y, 0.95f);

    // Holding the brake at a standstill backs the car up.
    seconds(2.0f);
    EXPECT_TRUE(c->reversing());
    EXPECT_EQ(c->gear(), -1);
    EXPECT_LT(c->forwardSpeed(), -1.0f);
    // The throttle brakes in reverse, then selects first at a standstill.
    c->brake = 0.0f;
    c->throttle = 1.0f;
    seconds(2.5f);
    EXPECT_EQ(c->gear(), 1);
    EXPECT_GT(c->forwardSpeed(), 0.5f);
    world.destroy(&o);
    steps(1);
  }
  // The supercar is the quickest off the line, the van the slowest.
  const float super = figures["vehicle_9"].seconds_to_100, van = figures["vehicle_4"].seconds_to_100;
  for (const auto& [model, f] : figures) {
    // The two cars are also compared with themselves, so the bounds have to include equality.
    EXPECT_LE(super, f.seconds_to_100) << model;
    EXPECT_GE(van, f.seconds_to_100) << model;
  }
}

TEST_F(CarTest, SteeringTurnsTheCarTheWayItIsSteeredWithinTheSpeedLimit) {
  struct Case {
    const char* model;
    float steer;
  };
  for (Case k : {Case{"vehicle_1", 0.6f}, Case{"vehicle_1", -0.6f}, Case{"vehicle_4", 0.6f},
                 Case{"vehicle_9", -1.0f}, Case{"vehicle_8", 1.0f}}) {
    SCOPED_TRACE(std::string(k.model) + " steer " + std::to_string(k.steer));
    CarPhysicsController* c = car(k.model);
    Object& o = c->object();
    seconds(1.0f);
    c->throttle = 0.6f;
    while (c->speedKmh() < 40.0f) steps(1);
    // Most of the throttle comes off before the wheel is turned, since the steering limit depends
    // on speed.
    c->throttle = 0.15f;
    const Vec3 heading = o.forward();
    c->steer = k.steer;
    seconds(1.5f);
    // Right turns: the new heading lies clockwise (seen from above) of the old.
    const float turned = glm::cross(heading, o.forward()).y;
    // The cross product's y is the sine of the angle turned, positive to the right, so multiplying
    // by steer makes a correct turn positive either way. At a steer of 0.6 the sine must pass
    // 0.33, about 19 degrees; at full steer 0.2, about 12.
    EXPECT_GT(turned * k.steer, 0.2f) << "turned " << turned;
    // Angle and limit are read at the same moment because the limit moves with speed. With a limit
    // of 20 degrees, a steer of -0.6 should give an angle of 12 either way.
    EXPECT_NEAR(std::abs(c->steerAngle()), c->steerLimit() * std::min(std::abs(k.steer), 1.0f), 0.5f);
    EXPECT_GT(o.up().y, 0.9f);
    world.destroy(&o);
    steps(1);
  }
  // The limit closes with speed.
  CarPhysicsController* c = car("vehicle_1");
  c->steer = 1.0f;
  seconds(1.0f);
  const float standing = c->steerLimit();
  EXPECT_NEAR(standing, c->tuning().steer_max_deg, 0.5f);
  c->steer = 0.0f;
  c->throttle = 1.0f;
  while (c->speedKmh() < 150.0f) steps(1);
  EXPECT_LT(c->steerLimit(), 0.5f * standing);
}

TEST_F(CarTest, HandbrakeLocksTheRearWheelsOnly) {
  CarPhysicsController* c = car("vehicle_6");
  Object& o = c->object();
  seconds(1.0f);
  c->throttle = 1.0f;
  while (c->speedKmh() < 60.0f) steps(1);
  c->throttle = 0.0f;
  c->handbrake = true;
  steps(10);
  // The car must still be moving, or stopped rear wheels would prove nothing. At 20 km/h a wheel
  // of 0.35 m radius turns at about 150 rpm, above the 100 asked of the front ones.
  ASSERT_GT(c->speedKmh(), 20.0f);
  for (const char* name : {"WheelCollider_RL", "WheelCollider_RR"})
    EXPECT_EQ(o.findChild(name)->getComponent<WheelCollider>()->rpm(), 0.0f) << name;
  for (const char* name : {"WheelCollider_FL", "WheelCollider_FR"})
    EXPECT_GT(o.findChild(name)->getComponent<WheelCollider>()->rpm(), 100.0f) << name;
  // Released, the rear wheels roll again.
  c->handbrake = false;
  steps(3);
  EXPECT_GT(o.findChild("WheelCollider_RL")->getComponent<WheelCollider>()->rpm(), 100.0f);
}

TEST_F(CarTest, VisibleWheelsFollowTheSimulatedOnes) {
  CarPhysicsController* c = car("vehicle_2");
  Object& o = c->object();
  seconds(1.0f);
  // Full steer turns the front wheels away from their rest pose, so a visible wheel that ignored
  // steering would fail below.
  c->steer = 1.0f;
  seconds(0.5f);
  for (const char* side : {"FL", "FR", "RL", "RR"}) {
    Vec3 p;
    Quat q;
    o.findChild(std::string("WheelCollider_") + side)->getComponent<WheelCollider>()->getWorldPose(p, q);
    const Object* visual = o.findChild(std::string("Wheel_") + side);
    EXPECT_LT(glm::distance(visual->position(), p), 1e-3f) << side;
    // A quaternion and its negative are the same rotation, hence the absolute value. 0.9999 allows
    // about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(visual->rotation(), q)), 0.9999f) << side;
  }
  // At rest the wheels stand where the model drew them.
  const VehicleSpec* spec = findVehicle("vehicle_2");
  EXPECT_NEAR(o.findChild("Wheel_RL")->localPosition().y, spec->wheels[2].position.y, 0.03f);
}

TEST(CarDifferential, SplitsTorqueByGrip) {
  struct Case {
    float total, cap_a, cap_b;
    bool lsd;
    float a, b;
  };
  for (Case c : {Case{1000, 2000, 2000, false, 500, 500},   // both grip: even
                 Case{1000, 0, 2000, false, 0, 0},          // a wheel in the air: no drive
                 Case{1000, 100, 2000, false, 100, 100},    // open: the weak wheel decides
                 Case{1000, 100, 2000, true, 100, 400},     // limited slip: 2.5 x 100 + 150
                 Case{1000, 0, 2000, true, 0, 150},         // the preload still drives
                 Case{-1000, 2000, 100, true, -400, -100},  // reverse, the weak wheel on the other side
                 Case{1000, 300, 350, true, 300, 350}}) {   // neither can take its half
    // The caps are magnitudes and the sign comes from the total. In the limited slip case with
    // caps 100 and 2000, half of 1000 is 500; the weak wheel takes 100 and the other is held to
    // 400. In the last case the slip limit would allow 900, so the wheel's own grip of 350
    // decides.
    const auto [a, b] = kits::splitAxleTorque(c.total, c.cap_a, c.cap_b, c.lsd, 2.5f, 150.0f);
    EXPECT_FLOAT_EQ(a, c.a) << c.total << " " << c.cap_a << " " << c.cap_b << " " << c.lsd;
    EXPECT_FLOAT_EQ(b, c.b) << c.total << " " << c.cap_a << " " << c.cap_b << " " << c.lsd;
  }
}

TEST(CarHandlingData, TheGameFileTunesEveryShowroomCarItsOwnWay) {
  World world(assetOptions());
  Log::setEcho(false);
  Log::clear();
  const CarHandlingTable& table = kits::carHandling(world);
  EXPECT_FALSE(Log::contains(LogLevel::Error, "handling"));
  // The table is keyed by the vehicle's own name, such as "car_van", so the numbered model name is
  // translated first.
  for (const std::string& model : showroomCars())
    EXPECT_NE(table.find(findVehicle(model)->name), nullptr) << model;
  const CarHandling* super = table.find("car_supercar");
  const CarHandling* van = table.find("car_van");
  ASSERT_TRUE(super && van);
  EXPECT_GT(super->steer_rate_deg, 2 * van->steer_rate_deg);
  EXPECT_GT(super->suspension_frequency, 1.5f * van->suspension_frequency);
  EXPECT_LT(super->com_height, van->com_height);
}

TEST(CarHandlingData, BadDataGivesOneErrorNamingFileVehicleAndField) {
  struct Case {
    const char* entry;
    const char* field;
    const char* says;
  };
  // In the "hunt" case, shifting up at 6000 from ratio 3.0 to 1.0 drops the engine to 2000, below
  // the 2500 that shifts down again. The last case sets only shift_down_rpm and so clashes with
  // the default shift_up_rpm, which is the field the error names.
  for (Case c : {
           Case{R"({"grip_front": 9})", "grip_front", "expected 0.05..4"},
           Case{R"({"mass": "heavy"})", "mass", "number"},
           Case{R"({"gripp_rear": 1})", "gripp_rear", "unknown"},
           Case{R"({"drive": "sideways"})", "drive", "\"rear\""},
           Case{R"({"torque_curve": [[1000, 200], [900, 250]]})", "torque_curve[1]", "rise"},
           Case{R"({"torque_curve": [[1000, 200]]})", "torque_curve", "2 to 64"},
           Case{R"({"gear_ratios": [3.0, 3.2]})", "gear_ratios[1]", "taller"},
           Case{R"({"gear_ratios": [3.0, 1.0], "shift_up_rpm": 6000, "shift_down_rpm": 2500})", "gear_ratios",
                "hunt"},
           Case{R"({"shift_down_rpm": 7000})", "shift_up_rpm", "shift_down_rpm < shift_up_rpm"},
       }) {
    // A good entry stands before the bad one, and the table already holds "kept". The size check
    // at the end then shows that neither the good entry was added nor the old one lost.
    const std::string text = std::string(R"({"vehicles": {"car_ok": {}, "car_bad": )") + c.entry + "}}";
    CarHandlingTable table;
    table.vehicles["kept"] = CarHandling{};
    std::string error;
    EXPECT_FALSE(kits::readCarHandling(text, "vehicles/handling.json", table, error)) << c.entry;
    EXPECT_NE(error.find("vehicles/handling.json"), std::string::npos) << error;
    EXPECT_NE(error.find("vehicles/car_bad"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("field '") + c.field + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_EQ(table.vehicles.size(), 1u) << "a refused file changes nothing";
  }
  // Numbers beyond float range never get in.
  CarHandlingTable table;
  std::string error;
  // 1e300 fits a double but not a float, whose largest value is about 3.4e38.
  EXPECT_FALSE(kits::readCarHandling(R"({"vehicles": {"x": {"drag": 1e300}}})", "h.json", table, error));
  EXPECT_NE(error.find("field 'drag'"), std::string::npos) << error;
  EXPECT_FALSE(kits::readCarHandling(R"({"cars": {}})", "h.json", table, error));
  EXPECT_NE(error.find("vehicles"), std::string::npos) << error;
}

TEST_F(CarTest, SceneDataBuildsACarOrNamesWhatIsWrong) {
  Log::clear();
  kits::DrivableCar* taxi = fromData("Taxi", "vehicle_6");
  ASSERT_NE(taxi->controller(), nullptr);
  EXPECT_EQ(taxi->controller()->wheelCount(), 4u);
  EXPECT_EQ(taxi->controller()->tuning().drive, kits::DriveLayout::FrontWheels);
  EXPECT_NE(taxi->object().findChild("vehicle_collider"), nullptr);
  EXPECT_NE(taxi->object().findChild("Body"), nullptr);
  EXPECT_EQ(Log::count(LogLevel::Error), 0u);

  EXPECT_EQ(fromData("Bike", "motorbike")->controller(), nullptr);
  EXPECT_TRUE(Log::contains(LogLevel::Error, "'Bike', field 'model': \"motorbike\" is not a car"));
  EXPECT_EQ(fromData("Nothing", "vehicle_77")->controller(), nullptr);
  EXPECT_TRUE(Log::contains(LogLevel::Error, "'Nothing', field 'model': unknown model \"vehicle_77\""));
  // A bad handling name is milder than a bad model: the error is logged but the car is still
  // built. The model is given here by its own name, not its number.
  kits::DrivableCar* odd = fromData("Odd", "car_sedan", "car_rocket");
  EXPECT_NE(odd->controller(), nullptr) << "drives on the built-in handling";
  EXPECT_TRUE(Log::contains(LogLevel::Error, "'Odd', field 'handling': no entry \"car_rocket\""));
  // The objects whose car could not be built must also get through a frame.
  steps(1);
}

}  // namespace
}  // namespace engine::test

// Player-style vehicles driving in the real city: the collision city of
// City_1's generator (assets/city/city.json: sector-merged ground, kerb,
// building and prop meshes; no look, no navigation), one frame of exactly one
// 50 Hz physics step per iteration.
//   BM_CityVehiclesStep/20/5   20 DrivableCars of the nine showroom models
//                              and 5 motorbikes with their riders, each
//                              holding about 15 m/s along its own kerb-side
//                              lane, steering to the lane's line
//   BM_CityVehiclesStep/0/0    the collision city alone: the frame's own cost
//   BM_CityVehiclesStep/20/0, /0/5  the cars and the bikes on their own
// Counters: per_vehicle (the step over the vehicles in it), mean_kmh (that
// they are under way), lanes (distinct lanes driven).
// Goal on one core: the 20 + 5 step under 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_vehicles.h"
#include "engine/city/city_generator_component.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"

namespace {

using namespace engine;
using kits::CarPhysicsController;
using kits::MotorbikePhysicsController;

// One vehicle on one straight lane: drives from 15 m past the lane's start
// to 15 m before its end, then is put back (the junctions are left out:
// turning is not what is measured).
struct Driver {
  Object* root = nullptr;
  CarPhysicsController* car = nullptr;
  MotorbikePhysicsController* bike = nullptr;
  Vec3 from{0.0f}, along{0.0f}, right{0.0f};
  float length = 0;  // m of lane driven

  float speed() const { return car ? car->forwardSpeed() : bike->speed(); }
  void drive() {
    const Vec3 p = root->position();
    const float s = glm::dot(p - from, along);
    if (s > length) root->setPosition(from + Vec3(0, 0.3f, 0));
    // Back to the lane's line and parallel to it, as a driver would.
    const float side = glm::dot(p - from, right);
    const float steer = std::clamp(-0.15f * side - 2.0f * glm::dot(root->forward(), right), -1.0f, 1.0f);
    // About 15 m/s (54 km/h), town speed.
    const float v = speed();
    const float throttle = std::clamp((15.0f - v) * 0.3f, 0.0f, 0.8f);
    const float brake = std::clamp((v - 17.0f) * 0.2f, 0.0f, 1.0f);
    if (car) {
      car->steer = steer;
      car->throttle = throttle;
      car->brake = brake;
    } else {
      bike->steer_input = steer;
      bike->throttle = throttle;
      bike->brake = brake;
    }
  }
};

struct CityTraffic {
  World world{benchvehicles::assetOptions()};
  std::vector<Driver> drivers;
  int lanes = 0;

  CityTraffic(int cars, int bikes) {
    Log::setEcho(false);
    installPhysics(world);
    const nlohmann::json city = {{"name", "City"},
                                 {"components",
                                  {{{"type", "CityGenerator"},
                                    {"description", "city/city.json"},
                                    {"visual", false},
                                    {"navigation", false}}}}};
    world.scenes().addScene("City_Bench", {{"objects", {city}}});
    if (!world.loadSceneNow("City_Bench")) return;
    const city::CityPlan& plan = world.find("City")->getComponent<city::CityGenerator>()->plan();

    // Kerb-side lanes long enough to drive, spread over the whole city.
    std::vector<const city::Lane*> straight;
    for (const city::Lane& l : plan.lanes)
      if (l.index_from_kerb == 0 && glm::length(l.centre.back() - l.centre.front()) > 70.0f) straight.push_back(&l);
    const int n = cars + bikes;
    for (int i = 0; i < n && !straight.empty(); ++i) {
      const city::Lane& lane = *straight[size_t(i) * straight.size() / size_t(n)];
      Driver d;
      d.along = glm::normalize(lane.centre.back() - lane.centre.front());
      d.right = Vec3(d.along.z, 0, -d.along.x);
      d.from = lane.centre.front() + d.along * 15.0f;
      d.length = glm::length(lane.centre.back() - lane.centre.front()) - 30.0f;
      const Quat heading = glm::angleAxis(std::atan2(d.along.x, d.along.z), Vec3(0, 1, 0));
      if (i < cars) {
        d.car = kits::spawnDrivableCar(world, "vehicle_" + std::to_string(1 + i % 9), d.from + Vec3(0, 0.05f, 0),
                                       heading, "Car_" + std::to_string(i));
        d.root = &d.car->object();
      } else {
        d.bike = benchvehicles::spawnMotorbike(world, d.from, heading);
        d.root = &d.bike->object();
      }
      drivers.push_back(d);
      ++lanes;
    }
    for (int i = 0; i < 50; ++i) frame();  // settled on the springs
    for (int i = 0; i < 250; ++i) {       // under way before the timing starts
      for (Driver& d : drivers) d.drive();
      frame();
    }
  }
  void frame() { world.frame(world.time().fixedDeltaTime); }
  double meanKmh() const {
    double v = 0;
    for (const Driver& d : drivers) v += double(d.speed()) * 3.6;
    return drivers.empty() ? 0.0 : v / double(drivers.size());
  }
};

void BM_CityVehiclesStep(benchmark::State& state) {
  const int cars = int(state.range(0)), bikes = int(state.range(1));
  auto traffic = std::make_unique<CityTraffic>(cars, bikes);
  if (int(traffic->drivers.size()) != cars + bikes) {
    state.SkipWithError("the city did not load or has too few lanes");
    return;
  }
  for (auto _ : state) {
    for (Driver& d : traffic->drivers) d.drive();
    traffic->frame();
  }
  state.counters["mean_kmh"] = traffic->meanKmh();
  state.counters["lanes"] = traffic->lanes;
  if (cars + bikes > 0)
    state.counters["per_vehicle"] = benchmark::Counter(
        double(cars + bikes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CityVehiclesStep)
    ->Args({20, 5})
    ->Args({0, 0})
    ->Args({20, 0})
    ->Args({0, 5})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

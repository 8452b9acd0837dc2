// The showroom's cars on a long flat ground, stepping at 50 Hz:
//   BM_CarFigures/<slot>      one timed run per car (a single iteration):
//                             0-100 km/h time, top speed, braking distance
//                             from 100 km/h, printed as counters
//   BM_TwentyCarsStep         a whole physics step (wheels, Bullet, the
//                             controllers) of 20 cars driving and weaving
//   BM_TwentyCarsNoController the same 20 cars with their controllers
//                             switched off (wheels keep the torques last
//                             set): what the step costs without them
//   BM_ControllerOnly         the controllers' own per-step work on the 20
//                             cars, without a physics step
// Goal on one core: the 20 cars' step well under 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench_vehicles.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/drivable_car.h"

namespace {

using namespace engine;
using kits::CarPhysicsController;

// A straight 400 m wide road, `length` long, centred on the origin.
struct Track : benchvehicles::FlatGround {
  explicit Track(float length = 24000.0f) : FlatGround(Vec3(0.0f), 400.0f, length) {}
};

void BM_CarFigures(benchmark::State& state) {
  const std::string slot = "vehicle_" + std::to_string(state.range(0));
  double to100 = -1, top = 0, braking = -1;
  for (auto _ : state) {
    Track track;
    CarPhysicsController* c = kits::spawnDrivableCar(track.world, slot, Vec3(0, 0.05f, -11000.0f));
    if (!c) {
      state.SkipWithError("not a car");
      return;
    }
    for (int i = 0; i < 50; ++i) track.step();
    // 0-100 and top speed: full throttle until the speed stops growing.
    c->throttle = 1.0f;
    float t = 0, last_check = 0, speed_then = 0;
    while (t < 120.0f) {
      track.step();
      t += track.dt();
      if (to100 < 0 && c->speedKmh() >= 100.0f) to100 = t;
      top = std::max(top, double(c->speedKmh()));
      if (t - last_check >= 3.0f) {
        if (c->speedKmh() - speed_then < 0.3f && t > 10.0f) break;
        speed_then = c->speedKmh();
        last_check = t;
      }
    }
    // Braking from 100 km/h: a fresh car brought to 100.
    Track again;
    c = kits::spawnDrivableCar(again.world, slot, Vec3(0, 0.05f, -11000.0f));
    for (int i = 0; i < 50; ++i) again.step();
    c->throttle = 1.0f;
    while (c->speedKmh() < 100.0f) again.step();
    c->throttle = 0.0f;
    c->brake = 1.0f;
    const float from = c->object().position().z;
    const float v0 = c->forwardSpeed();
    while (c->forwardSpeed() > 0.2f) again.step();
    // Scaled to exactly 100 km/h (the car is a step's worth past it).
    const float v100 = 100.0f / 3.6f;
    braking = (c->object().position().z - from) * (v100 * v100) / (v0 * v0);
  }
  state.counters["zero_to_100_s"] = to100;
  state.counters["top_kmh"] = top;
  state.counters["brake_100_m"] = braking;
  state.SetLabel(findVehicle(slot)->display_name);
}
BENCHMARK(BM_CarFigures)->DenseRange(1, 9)->Iterations(1)->Unit(benchmark::kMillisecond);

// Twenty cars of the nine kinds side by side, under way.
struct Traffic {
  Track track{4000.0f};
  std::vector<CarPhysicsController*> cars;
  int steps = 0;

  Traffic() {
    for (int i = 0; i < 20; ++i) {
      const std::string slot = "vehicle_" + std::to_string(1 + i % 9);
      cars.push_back(kits::spawnDrivableCar(track.world, slot, Vec3(lane(i), 0.05f, -1900.0f)));
    }
    for (int i = 0; i < 50; ++i) track.step();
    for (CarPhysicsController* c : cars) c->throttle = 0.7f;
    for (int i = 0; i < 150; ++i) {  // under way before the timing starts
      drive();
      track.step();
    }
  }
  static float lane(size_t i) { return -95.0f + 10.0f * float(i); }
  // Each car weaves 3 m either side of its lane, steering like a driver
  // would, and goes back to the start before the end of the ground.
  void drive() {
    ++steps;
    for (size_t i = 0; i < cars.size(); ++i) {
      CarPhysicsController* c = cars[i];
      Object& o = c->object();
      const float target = lane(i) + 3.0f * std::sin(0.01f * float(steps) + float(i));
      c->steer = std::clamp(0.15f * (target - o.position().x) - 2.0f * o.forward().x, -1.0f, 1.0f);
      if (o.position().z > 1800.0f) o.setPosition(Vec3(o.position().x, 0.6f, -1900.0f));
    }
  }
  double meanSpeed() const {
    double v = 0;
    for (CarPhysicsController* c : cars) v += c->speedKmh();
    return v / double(cars.size());
  }
};

void BM_TwentyCarsStep(benchmark::State& state) {
  Traffic t;
  for (auto _ : state) {
    t.drive();
    t.track.step();
  }
  state.counters["mean_kmh"] = t.meanSpeed();
}
BENCHMARK(BM_TwentyCarsStep)->Unit(benchmark::kMicrosecond);

void BM_TwentyCarsNoController(benchmark::State& state) {
  Traffic t;
  for (CarPhysicsController* c : t.cars) c->setEnabled(false);
  for (auto _ : state) {
    t.drive();
    t.track.step();
  }
  state.counters["mean_kmh"] = t.meanSpeed();
}
BENCHMARK(BM_TwentyCarsNoController)->Unit(benchmark::kMicrosecond);

void BM_ControllerOnly(benchmark::State& state) {
  Traffic t;
  for (auto _ : state) {
    for (CarPhysicsController* c : t.cars) c->fixedUpdate();
  }
  state.counters["per_car"] = benchmark::Counter(
      double(t.cars.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ControllerOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

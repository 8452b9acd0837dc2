// The motorbike physics controller (engine/kits) on a long flat road, at
// 50 Hz physics, one frame of one physics step per iteration:
//   BM_MotorbikeStep           one bike riding and weaving, no rider
//   BM_MotorbikeWithRiderStep  the same with its animated rider
//   BM_FiveMotorbikesStep      five bikes side by side (divide by 5)
//   BM_EmptyWorldStep          the road alone: the frame's own overhead
// BM_MotorbikeStep also reports the shipped tuning's figures from a timed
// headless run at full throttle: 0-100 km/h in seconds and the top speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench_vehicles.h"
#include "engine/kits/motorbike_physics_controller.h"

namespace {

using namespace engine;
using engine::kits::MotorbikePhysicsController;

// A 4 km straight road ahead of the bikes, side by side 6 m apart.
struct Road : benchvehicles::FlatGround {
  std::vector<MotorbikePhysicsController*> bikes;
  int frame_count = 0;

  Road(int bikes_count, bool riders) : FlatGround(Vec3(0, 0, 1900), 200.0f, 4000.0f) {
    for (int i = 0; i < bikes_count; ++i)
      bikes.push_back(benchvehicles::spawnMotorbike(world, Vec3(float(i) * 6.0f - 12.0f, 0, 0), Quat(1, 0, 0, 0), riders));
    for (int i = 0; i < 25; ++i) frame();  // settled on the springs
  }
  void frame() {
    step();
    ++frame_count;
  }
  // Cruising at about 15 m/s, weaving every 2 s.
  void ride() {
    const bool left = (frame_count / 100) % 2 == 0;
    for (MotorbikePhysicsController* b : bikes) {
      b->throttle = b->speed() < 15.0f ? 0.6f : 0.1f;
      b->steer_input = left ? -0.4f : 0.4f;
    }
    frame();
  }
};

// Full throttle from a standstill on the shipped tuning.
struct Figures {
  double zero_to_100 = -1;  // s
  double top_speed = 0;     // km/h
};
Figures accelerationRun() {
  Road road(1, false);
  MotorbikePhysicsController* b = road.bikes[0];
  b->throttle = 1.0f;
  Figures f;
  const float dt = road.world.time().fixedDeltaTime;
  for (int i = 0; i < 50 * 75; ++i) {  // 75 s
    road.frame();
    const double kmh = double(b->speed()) * 3.6;
    if (f.zero_to_100 < 0 && kmh >= 100.0) f.zero_to_100 = (i + 1) * double(dt);
    f.top_speed = std::max(f.top_speed, kmh);
  }
  return f;
}

void BM_MotorbikeStep(benchmark::State& state) {
  static const Figures figures = accelerationRun();
  auto road = std::make_unique<Road>(1, false);
  for (auto _ : state) {
    if (road->frame_count > 50 * 120) {  // off the end of the road after 2 minutes
      state.PauseTiming();
      road = std::make_unique<Road>(1, false);
      state.ResumeTiming();
    }
    road->ride();
  }
  state.counters["zero_to_100_s"] = figures.zero_to_100;
  state.counters["top_speed_kmh"] = figures.top_speed;
}
BENCHMARK(BM_MotorbikeStep)->Unit(benchmark::kMicrosecond);

void BM_MotorbikeWithRiderStep(benchmark::State& state) {
  auto road = std::make_unique<Road>(1, true);
  for (auto _ : state) {
    if (road->frame_count > 50 * 120) {
      state.PauseTiming();
      road = std::make_unique<Road>(1, true);
      state.ResumeTiming();
    }
    road->ride();
  }
}
BENCHMARK(BM_MotorbikeWithRiderStep)->Unit(benchmark::kMicrosecond);

void BM_FiveMotorbikesStep(benchmark::State& state) {
  auto road = std::make_unique<Road>(5, true);
  for (auto _ : state) {
    if (road->frame_count > 50 * 120) {
      state.PauseTiming();
      road = std::make_unique<Road>(5, true);
      state.ResumeTiming();
    }
    road->ride();
  }
  state.counters["bikes"] = 5;
}
BENCHMARK(BM_FiveMotorbikesStep)->Unit(benchmark::kMicrosecond);

void BM_EmptyWorldStep(benchmark::State& state) {
  Road road(0, false);
  for (auto _ : state) road.frame();
}
BENCHMARK(BM_EmptyWorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

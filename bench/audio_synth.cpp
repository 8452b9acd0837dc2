// Start-up cost of the synthesised sound set, and the per-frame cost of the
// audio system with many sources on the loopback mixer (headless runs).
//   bench_audio_synth --benchmark_filter=All
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/synth/catalogue.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

void synthesiseOne(benchmark::State& state, const engine::synth::SoundSpec* spec) {
  for (auto _ : state) benchmark::DoNotOptimize(engine::synth::synthesise(*spec));
  state.SetLabel(spec->name);
}

void BM_SynthesiseAll(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& spec : engine::synth::catalogue()) benchmark::DoNotOptimize(engine::synth::synthesise(spec));
}
BENCHMARK(BM_SynthesiseAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of the audio system: `range(0)` spatial looping sources moving
// around a listener, mixed by the loopback device.
void BM_AudioFrame(benchmark::State& state) {
  engine::Log::setEcho(false);
  engine::World world;
  engine::AudioOptions options;
  options.device = engine::AudioDeviceKind::Loopback;
  options.warm_up_clips = false;
  options.max_voices = 128;
  engine::installAudio(world, options);
  world.createObject("Camera")->addComponent<engine::AudioListener>();
  const auto clip = engine::AudioClipLibrary::instance().find("car_engine_mid");
  std::vector<engine::Object*> cars;
  for (int i = 0; i < state.range(0); ++i) {
    engine::Object* car = world.createObject("Car");
    auto* s = car->addComponent<engine::AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->spatial_blend = 1.0f;
    s->pitch = 0.6f + 0.02f * float(i % 40);
    s->play();
    cars.push_back(car);
  }
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    for (size_t i = 0; i < cars.size(); ++i)
      cars[i]->setPosition({30.0f * std::sin(t + float(i)), 0.0f, 30.0f * std::cos(t + float(i))});
    world.frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_AudioFrame)->Arg(1)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);

const bool kRegistered = [] {
  for (const auto& spec : engine::synth::catalogue())
    benchmark::RegisterBenchmark((std::string("BM_Synthesise/") + spec.name).c_str(), synthesiseOne, &spec)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

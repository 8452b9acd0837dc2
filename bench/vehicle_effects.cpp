// The vehicle sound and light behaviours of 20 player-style cars, each with
// an engine sound by speed band, an engine start-up, pops and bangs and two
// brake lights (5 behaviours a car, 100 in all), the cars moving at spread
// speeds on floating bodies, the driving and braking flags on, the audio
// system on its silent backend:
//   BM_EffectsFrame/1   one whole 1/60 s frame with the behaviours
//   BM_EffectsFrame/0   the same cars and sources without them
// The difference is the behaviours' share of a frame; divided by 100, the
// cost of one. The behaviours are reached through the component registry (by
// their names), as scene data reaches them.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/core/registry.h"
#include "engine/render/particle_system.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCars = 20;

struct Garage {
  World world;
  int behaviours = 0;  // added through the registry
  explicit Garage(bool effects) {
    Log::setEcho(false);
    installPhysics(world);
    AudioOptions audio;
    audio.device = AudioDeviceKind::Null;
    audio.warm_up_clips = false;
    installAudio(world, audio);
    for (int i = 0; i < kCars; ++i) {
      Object* car = world.createObject(i == 0 ? "Car_Driving" : "Car_Idle");
      car->setPosition({float(i) * 10.0f, 5.0f, 0.0f});
      auto* body = car->addComponent<RigidBody>();
      body->use_gravity = false;
      body->setVelocity({0, 0, 2.0f + 3.0f * float(i)});  // 7..212 km/h: every band
      Object* sound = world.createObject("Engine_Sound", car);
      sound->addComponent<AudioSource>()->loop = true;
      Object* pops = world.createObject("Pops", car);
      pops->addComponent<AudioSource>()->play_on_awake = false;
      Object* lights[2] = {world.createObject("Brakelight_L", car), world.createObject("Brakelight_R", car)};
      for (Object* l : lights) l->addComponent<LensFlare>();
      if (!effects) continue;
      behaviours += sound->addComponentByName("EngineSound_Car") != nullptr;
      // Its loop reference unset: the start-up plays the ignition only.
      behaviours += car->addComponentByName("EngineStart") != nullptr;
      behaviours += pops->addComponentByName("PopsAndBangs") != nullptr;
      for (Object* l : lights) behaviours += l->addComponentByName("Brakelights") != nullptr;
    }
    world.frame(kFrame);
    setShared("Buttons_Controller.driving_car", true);
    setShared("Brakelights.braking", true);
    for (int i = 0; i < 120; ++i) world.frame(kFrame);  // the engine has started
  }
  static void setShared(const char* name, bool value) {
    const StaticField* f = Registry::instance().findStatic(name);
    const nlohmann::json v = value;
    if (f) f->set(FieldReader(v));
  }
};

void BM_EffectsFrame(benchmark::State& state) {
  Garage garage(state.range(0) != 0);
  if (state.range(0) && garage.behaviours != 5 * kCars) {
    state.SkipWithError("the effect behaviours are not registered");
    return;
  }
  for (auto _ : state) garage.world.frame(kFrame);
  state.counters["behaviours"] = garage.behaviours;
}
BENCHMARK(BM_EffectsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

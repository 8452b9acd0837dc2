// The character on foot in the loaded day city ("City_1", headless: physics,
// navigation and animation installed, no renderer), walking along the
// avenue's sidewalk with the move axes held:
//   BM_PlayerFrame   the controller's per-frame step (input, turning,
//                    footsteps, ground and wall probes, ...)
//   BM_PlayerStep    its per-physics-step work (slope check, movement step,
//                    step correction)
//   BM_CityFrame/1   one whole 1/60 s frame of the city with the character
//                    walking (its rigid body, animator, foot placement and
//                    whatever else of the on-foot game the scene holds)
//   BM_CityFrame/0   the same frame with the character's object switched off
// The difference of the two frames is the character's whole share; the
// first two are the controller's own. The controller is reached through the
// component registry (by its name), as scene data reaches it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/anim/anim_library.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/third_person_input.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct CityWalk {
  World world;
  Behaviour* pc = nullptr;  // the character's ThirdPersonController

  CityWalk() : world(options()) {
    Log::setEcho(false);
    installPhysics(world);
    installNavigation(world);
    world.system<NavSystem>()->setCacheDir(std::filesystem::temp_directory_path() / "bench_player_navcache");
    anim::installAnimation(world);
    if (!world.loadSceneNow("City_1")) return;
    world.system<NavSystem>()->waitForBake();
    if (Object* o = world.find("Player")) pc = o->getComponentByName("ThirdPersonController");
    kits::thirdPersonInput(world).holdMove({0.0f, 1.0f});
    for (int i = 0; i < 60; ++i) world.frame(kFrame);  // up to walking speed
  }
  // A bool field of the controller, 1 or 0, for the counters.
  double flag(const char* name) const {
    const ComponentType* type = Registry::instance().find("ThirdPersonController");
    const FieldInfo* f = type ? type->field(name) : nullptr;
    return f && f->write(*pc) == true ? 1.0 : 0.0;
  }
  static WorldOptions options() {
    WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;
    return o;
  }
};

CityWalk& city() {
  static CityWalk walk;
  return walk;
}

void BM_PlayerFrame(benchmark::State& state) {
  CityWalk& c = city();
  if (!c.pc) {
    state.SkipWithError("no Player in City_1");
    return;
  }
  for (auto _ : state) {
    c.world.time().deltaTime = kFrame;
    c.pc->update();
  }
  state.counters["moving"] = c.flag("IsMoving");
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayerStep(benchmark::State& state) {
  CityWalk& c = city();
  if (!c.pc) {
    state.SkipWithError("no Player in City_1");
    return;
  }
  for (auto _ : state) {
    c.world.time().deltaTime = c.world.time().fixedDeltaTime;
    c.pc->fixedUpdate();
  }
  state.counters["grounded"] = c.flag("IsGrounded");
}
BENCHMARK(BM_PlayerStep)->Unit(benchmark::kMicrosecond);

void BM_CityFrame(benchmark::State& state) {
  CityWalk& c = city();
  if (!c.pc) {
    state.SkipWithError("no Player in City_1");
    return;
  }
  const bool with_player = state.range(0) != 0;
  c.pc->object().setActive(with_player);
  for (int i = 0; i < 10; ++i) c.world.frame(kFrame);
  for (auto _ : state) c.world.frame(kFrame);
  c.pc->object().setActive(true);
  state.counters["objects"] = double(c.world.objectCount());
}
BENCHMARK(BM_CityFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

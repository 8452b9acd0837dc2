// One eleven-body ragdoll (pelvis, chest, head, arms, legs; cone-twist and
// hinge joints) on a ground box, stepping at 50 Hz:
//   BM_RagdollFalling   the first 1.5 s after going limp (tumbling, every
//                       body awake and touching), a fresh fall every 75 steps
//   BM_RagdollAtRest    the body lying still (asleep)
//   BM_EmptyWorldStep   the same world and ground without the ragdoll: the
//                       frame's own overhead, to subtract
// Each iteration is one frame of one physics step plus the pose read back.
// Goal on one core: a step of the falling ragdoll under 0.1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/bench_people.h"
#include "engine/anim/pose.h"
#include "engine/anim/ragdoll.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;
using namespace engine::anim;


struct Scene {
  World world;
  Skeleton rig = benchpeople::person();
  LocalPose animated = restPose(rig);
  LocalPose pose;
  Ragdoll* ragdoll = nullptr;

  explicit Scene(bool with_ragdoll) {
    Log::setEcho(false);
    installPhysics(world);
    Object* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = Vec3(40, 1, 40);
    if (!with_ragdoll) return;
    Object* character = world.createObject("Character");
    ragdoll = character->addComponent<Ragdoll>();
    ragdoll->time_to_get_up = 1e9f;
    frame();
    ragdoll->ragdoll(Vec3(0, 0, 2.0f));
    frame();
  }
  void frame() {
    world.frame(world.time().fixedDeltaTime);
    pose = animated;
    if (ragdoll) ragdoll->modifyPose(rig, pose);
  }
};

void BM_RagdollFalling(benchmark::State& state) {
  std::unique_ptr<Scene> scene;
  int steps = 0;
  for (auto _ : state) {
    if (!scene || steps == 75) {
      state.PauseTiming();
      scene = std::make_unique<Scene>(true);
      steps = 0;
      state.ResumeTiming();
    }
    scene->frame();
    ++steps;
    benchmark::DoNotOptimize(scene->pose.data());
  }
  state.counters["bodies"] = double(scene->ragdoll->layout().parts.size());
}
BENCHMARK(BM_RagdollFalling)->Unit(benchmark::kMicrosecond);

void BM_RagdollAtRest(benchmark::State& state) {
  Scene scene(true);
  for (int i = 0; i < 400; ++i) scene.frame();  // 8 s: lying still
  for (auto _ : state) {
    scene.frame();
    benchmark::DoNotOptimize(scene.pose.data());
  }
  int asleep = 0;
  float fastest = 0, spin = 0;
  for (int i = 0; i < kRagdollPartCount; ++i) {
    RigidBody* b = scene.ragdoll->body(RagdollPart(i));
    asleep += b->isSleeping();
    fastest = std::max(fastest, b->speed());
    spin = std::max(spin, glm::length(b->angularVelocity()));
  }
  state.counters["asleep"] = asleep;
  state.counters["fastest"] = fastest;
  state.counters["spin"] = spin;
}
BENCHMARK(BM_RagdollAtRest)->Unit(benchmark::kMicrosecond);

void BM_EmptyWorldStep(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) scene.frame();
}
BENCHMARK(BM_EmptyWorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

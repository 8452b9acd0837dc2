// IK after the pose for a crowd: 100 characters of 26 bones, each frame
// both hands on a weapon (two two-bone chains with position and rotation
// goals) and the look-at over spine, chest, upper chest, neck and head,
// applied to a freshly sampled (copied) pose:
//   BM_CrowdHandsAndLookAt   the case every armed character has
//   BM_CrowdFourLimbs        hands, feet (foot placement) and the pelvis
//                            offset as well: the most a character asks for
//   BM_CrowdPoseCopy         copying the poses alone, to subtract
// Goal on one core: the IK of 100 characters well inside the 1.5 ms the
// whole animation of 100 characters may take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_people.h"
#include "engine/anim/humanoid_ik.h"
#include "engine/anim/pose.h"

namespace {

using namespace engine;
using namespace engine::anim;


struct Crowd {
  static constexpr int kCount = 100;
  Skeleton rig = benchpeople::person();
  std::vector<LocalPose> sampled, pose;
  std::vector<JointPose> roots;
  std::vector<HumanoidIK> ik;
  float t = 0;

  explicit Crowd(bool feet) : sampled(kCount, restPose(rig)), pose(kCount), roots(kCount), ik(kCount) {
    for (int i = 0; i < kCount; ++i) {
      roots[size_t(i)] = {Vec3(float(i % 10) * 3.0f, 0, float(i / 10) * 3.0f), eulerDegrees({0, float(i) * 37.0f, 0})};
      // A little variety in the sampled poses: elbows and knees bent.
      for (BoneTransform& b : sampled[size_t(i)]) b.rotation = eulerDegrees({float(i % 7), 0, 0}) * b.rotation;
    }
    setGoals(feet);
  }

  // What the animation IK callback sets each frame: a rifle's two grips in
  // front of the chest, the aim far ahead, (feet on uneven ground).
  void setGoals(bool feet) {
    t += 0.016f;
    for (int i = 0; i < kCount; ++i) {
      const JointPose& r = roots[size_t(i)];
      const Vec3 chest = r.position + r.rotation * Vec3(0, 1.35f, 0);
      const Vec3 aim = r.rotation * glm::normalize(Vec3(0.2f * std::sin(t + float(i)), 0.1f, 1.0f));
      HumanoidIK& k = ik[size_t(i)];
      k.setGoal(IKLimb::RightHand, chest + r.rotation * Vec3(0.12f, -0.05f, 0.3f), r.rotation, 1, 1);
      k.setGoal(IKLimb::LeftHand, chest + r.rotation * Vec3(-0.05f, -0.02f, 0.55f), r.rotation, 1, 1);
      k.setLookAt(chest + aim * 200.0f, LookAtWeights{1, 0.5f, 1, 90});
      if (feet) {
        k.setGoal(IKLimb::LeftFoot, r.position + r.rotation * Vec3(-0.1f, 0.12f, 0.05f), r.rotation, 1, 1);
        k.setGoal(IKLimb::RightFoot, r.position + r.rotation * Vec3(0.1f, 0.02f, -0.05f), r.rotation, 1, 1);
        k.setPelvisOffset(-0.05f);
      }
    }
  }

  void frame(bool feet, bool solve) {
    setGoals(feet);
    for (int i = 0; i < kCount; ++i) {
      pose[size_t(i)] = sampled[size_t(i)];
      if (solve) ik[size_t(i)].apply(rig, pose[size_t(i)], roots[size_t(i)]);
    }
  }
};

void run(benchmark::State& state, bool feet, bool solve) {
  Crowd crowd(feet);
  for (auto _ : state) {
    crowd.frame(feet, solve);
    benchmark::DoNotOptimize(crowd.pose.data());
  }
  state.counters["characters"] = Crowd::kCount;
  state.counters["bones"] = crowd.rig.boneCount();
}

void BM_CrowdHandsAndLookAt(benchmark::State& state) { run(state, false, true); }
void BM_CrowdFourLimbs(benchmark::State& state) { run(state, true, true); }
void BM_CrowdPoseCopy(benchmark::State& state) { run(state, false, false); }
BENCHMARK(BM_CrowdHandsAndLookAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdFourLimbs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdPoseCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

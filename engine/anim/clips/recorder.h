#pragma once
// Turns authored poses into a keyframed clip: keys relative to the rest pose
// for every bone that moves, the root's motion, and the events. Keys a
// straight interpolation of their neighbours already gives (within 0.005
// degrees and 0.05 mm: a planted foot moves by the keys' errors, and coarser
// keys make it creep by centimetres a second) are dropped, so a slow idle
// stores few keys and a run keeps the ones its shape needs.
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/clips/body_pose.h"

namespace engine::anim::clips {

class ClipRecorder {
 public:
  // A looping clip records poses at times in [0, length): the sampler wraps
  // from the last key to the first. A clip that does not loop records up to
  // `length` itself.
  ClipRecorder(std::string name, float length, bool loop, const Skeleton& skeleton = authoringSkeleton());

  void addPose(float time, const BodyPose& pose);
  // The root object's place (m) and turn since the clip's start. A looping
  // clip with root motion keys its root at 0 and at `length` too.
  void addRoot(float time, const Vec3& translation, const Quat& rotation = Quat(1, 0, 0, 0));
  void addEvent(float time, std::string method);

  Clip finish();

 private:
  struct Sample {
    float time;
    LocalPose pose;
  };
  Clip clip_;
  const Skeleton* skeleton_;
  std::vector<Sample> samples_;
};

}  // namespace engine::anim::clips

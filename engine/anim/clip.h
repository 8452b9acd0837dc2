#pragma once
// Keyframed clips. A clip moves bones by role or name: each track holds
// rotation keys (relative to the bone's rest rotation: local = rest * key) and
// translation keys (m, added to the rest translation), so one clip fits every
// rig of the same roles whatever its size. The root tracks move the whole
// character (root motion): the root's translation (m) and rotation over the
// clip, in the frame the character had when the clip started.
//
// Times are seconds from the clip's start. Keys are sorted by time; between
// two keys values are interpolated linearly (rotations by nlerp). A looping
// clip interpolates from its last key back to its first across the loop.
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/core/math.h"

namespace engine::anim {

template <class T>
struct Key {
  float time = 0.0f;  // s
  T value{};
};

struct BoneTrack {
  std::string bone;                     // a role name ("LeftFoot") or a bone name
  std::vector<Key<Quat>> rotation;      // relative to the rest rotation
  std::vector<Key<Vec3>> translation;   // m, offset from the rest translation
};

// Calls `method` on the character's behaviours when playback crosses `time`.
struct ClipEvent {
  float time = 0.0f;  // s
  std::string method;
};

// The root's motion composed over an interval: `translation` (m) is in the
// root's frame at the interval's start, `rotation` turns that frame into the
// frame at its end.
struct RootDelta {
  Vec3 translation{0.0f};
  Quat rotation{1, 0, 0, 0};
  // `this` followed by `next`.
  RootDelta then(const RootDelta& next) const;
};

struct Clip {
  std::string name;
  float length = 1.0f;  // s, > 0
  bool loop = false;
  std::vector<BoneTrack> tracks;
  // Root tracks hold from their first key to their last (no wrap across a
  // loop): a looping clip keys its root at 0 and at `length`.
  std::vector<Key<Vec3>> root_translation;  // m
  std::vector<Key<Quat>> root_rotation;
  std::vector<ClipEvent> events;            // sorted by time

  // Playback time to clip time: wrapped for a loop, clamped to [0, length] otherwise.
  float clipTime(float time) const;
  Vec3 rootTranslationAt(float clip_time) const;
  Quat rootRotationAt(float clip_time) const;
  // The root's motion from playback time t0 to t1 (t1 >= t0; unwrapped, so a
  // loop's cycles add up: two cycles of a walk move twice as far).
  RootDelta rootDelta(float t0, float t1) const;
  // Calls `fire` for every event whose time playback crosses going from t0 to
  // t1 (unwrapped times, t0 <= t1): each event in [t0, t1) once per crossing,
  // several times when a loop wraps more than once (at most kMaxCycles per
  // call). An event at the very end of a clip that does not loop fires when
  // playback reaches the end.
  void eventsBetween(float t0, float t1, const std::function<void(const ClipEvent&)>& fire) const;

  static constexpr int kMaxCycles = 8;
};

// Which bone of a skeleton each track of a clip moves (kNoBone for a track
// whose bone the skeleton lacks: its name is listed in `missing`).
struct ClipBinding {
  std::vector<int> bone_of_track;
  std::vector<std::string> missing;
};
ClipBinding bindClip(const Clip& clip, const Skeleton& skeleton);

// Writes the clip's pose at playback time `time` into `out`: bones without a
// track take their rest transform from `rest` (the skeleton's rest pose).
void sampleClip(const Clip& clip, const ClipBinding& binding, const LocalPose& rest, float time, LocalPose& out);

// A value of a key track at clip time t (the first or last key outside the
// keys; the value T{} or identity when there are none).
Quat sampleKeys(const std::vector<Key<Quat>>& keys, float t, float length, bool loop);
Vec3 sampleKeys(const std::vector<Key<Vec3>>& keys, float t, float length, bool loop);

}  // namespace engine::anim

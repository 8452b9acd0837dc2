/*
 * Turns keyframes into poses, root motion and events for a span of playback time. bindClip
 * resolves the tracks to bone indices once, and sampleClip then uses that binding to lay the keys
 * over the rest pose. Pose sampling wraps or clamps the time first, while rootDelta and
 * eventsBetween take unwrapped times and split them into cycles themselves, since a wrapped time
 * would hide how many loops passed. Nothing here keeps playback state: the caller supplies both
 * ends of each interval.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {
namespace {

Quat mixValue(const Quat& a, const Quat& b, float t) { return nlerp(a, b, t); }
Vec3 mixValue(const Vec3& a, const Vec3& b, float t) { return glm::mix(a, b, t); }

template <class T>
T sampleTrack(const std::vector<Key<T>>& keys, float t, float length, bool loop, const T& none) {
  if (keys.empty()) return none;
  if (keys.size() == 1) return keys.front().value;
  const Key<T>& first = keys.front();
  const Key<T>& last = keys.back();
  if (t <= first.time || t >= last.time) {
    if (!loop) return t <= first.time ? first.value : last.value;
    // Across the loop seam: from the last key to the first one a length later.
    const float gap = first.time + length - last.time;
    // Keys at both 0 and length leave no gap to blend over, and this return also avoids dividing
    // by zero.
    if (gap <= 1e-6f) return t <= first.time ? first.value : last.value;
    // With length 1 and keys from 0.1 to 0.9 the gap is 0.2; t = 0.05 lies 0.15 after the last
    // key, so the blend is 0.75 of the way to the first.
    const float since_last = t >= last.time ? t - last.time : t + length - last.time;
    return mixValue(last.value, first.value, std::clamp(since_last / gap, 0.0f, 1.0f));
  }
  // The first key later than t; t lies strictly inside the keys here.
  const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                     [](float time, const Key<T>& k) { return time < k.time; });
  // Stepping back is valid because t is past the first key, and next is never end() because t is
  // before the last.
  const auto prev = next - 1;
  const float span = next->time - prev->time;
  const float u = span > 1e-6f ? (t - prev->time) / span : 1.0f;
  return mixValue(prev->value, next->value, u);
}

}  // namespace

Quat sampleKeys(const std::vector<Key<Quat>>& keys, float t, float length, bool loop) {
  return sampleTrack(keys, t, length, loop, Quat(1, 0, 0, 0));
}
Vec3 sampleKeys(const std::vector<Key<Vec3>>& keys, float t, float length, bool loop) {
  return sampleTrack(keys, t, length, loop, Vec3(0.0f));
}

RootDelta RootDelta::then(const RootDelta& next) const {
  // The next translation is given in the frame where this delta ends, so it is turned by this
  // rotation before being added. Normalising stops rounding error from building up over many
  // cycles.
  return RootDelta{translation + rotation * next.translation, glm::normalize(rotation * next.rotation)};
}

float Clip::clipTime(float time) const {
  if (!(length > 0.0f) || !std::isfinite(time)) return 0.0f;
  if (!loop) return std::clamp(time, 0.0f, length);
  // fmod keeps the sign of its input, so with length 1 a time of -0.25 stays -0.25 and needs one
  // length added to become 0.75.
  float t = std::fmod(time, length);
  if (t < 0.0f) t += length;
  return t;
}

// The root tracks never interpolate across the loop seam: a walk's root ends
// a cycle a stride ahead of where it began, and that is the motion.
Vec3 Clip::rootTranslationAt(float clip_time) const {
  return sampleKeys(root_translation, clip_time, length, false);
}

Quat Clip::rootRotationAt(float clip_time) const { return sampleKeys(root_rotation, clip_time, length, false); }

RootDelta Clip::rootDelta(float t0, float t1) const {
  if (!(length > 0.0f) || !(t1 > t0) || (root_translation.empty() && root_rotation.empty())) return {};
  // The motion between two clip times of one cycle, a <= b.
  auto segment = [this](float a, float b) {
    const Quat ra = rootRotationAt(a);
    // Undoing the rotation at a expresses the step in the root's own frame there, which is what
    // then() needs to chain segments.
    const Quat inv = glm::inverse(ra);
    // Sampled at the end of a cycle the keys give the last value, not the
    // first again: `b == length` reads the end of the cycle.
    return RootDelta{inv * (rootTranslationAt(b) - rootTranslationAt(a)), glm::normalize(inv * rootRotationAt(b))};
  };
  if (!loop) return segment(std::clamp(t0, 0.0f, length), std::clamp(t1, 0.0f, length));
  const float c0 = std::floor(t0 / length);
  const float c1 = std::floor(t1 / length);
  const float a = t0 - c0 * length;
  const float b = t1 - c1 * length;
  if (c0 == c1) return segment(a, b);
  RootDelta delta = segment(a, length);
  const RootDelta cycle = segment(0.0f, length);
  // With length 1, going from 0.75 to 3.25 joins a tail of 0.25, two full cycles and a head of
  // 0.25. Full cycles beyond kMaxCycles are dropped, which bounds the work after a huge step.
  const int full = std::min(static_cast<int>(c1 - c0) - 1, kMaxCycles);
  for (int i = 0; i < full; ++i) delta = delta.then(cycle);
  return delta.then(segment(0.0f, b));
}

void Clip::eventsBetween(float t0, float t1, const std::function<void(const ClipEvent&)>& fire) const {
  if (events.empty() || !(length > 0.0f) || !(t1 > t0)) return;
  if (!loop) {
    for (const ClipEvent& e : events) {
      const bool crossed = t0 <= e.time && e.time < t1;
      const bool at_end = e.time >= length && t0 < length && t1 >= length;
      if (crossed || at_end) fire(e);
    }
    return;
  }
  const double c0 = std::floor(static_cast<double>(t0) / length);
  const double c1 = std::floor(static_cast<double>(t1) / length);
  const int cycles = static_cast<int>(std::min(c1 - c0, static_cast<double>(kMaxCycles)));
  for (int k = 0; k <= cycles; ++k) {
    // With length 1 and an event at 0.2, going from 0.9 to 2.3 tries 0.2, 1.2 and 2.2; the range
    // test rejects the first and fires the other two.
    const double base = (c0 + k) * length;
    for (const ClipEvent& e : events) {
      const double at = base + e.time;
      if (t0 <= at && at < t1) fire(e);
    }
  }
}

ClipBinding bindClip(const Clip& clip, const Skeleton& skeleton) {
  ClipBinding binding;
  binding.bone_of_track.reserve(clip.tracks.size());
  for (const BoneTrack& track : clip.tracks) {
    const int bone = skeleton.findByRoleOrName(track.bone);
    // A missing bone still gets an entry, because sampleClip matches tracks and bones by index.
    binding.bone_of_track.push_back(bone);
    if (bone == kNoBone) binding.missing.push_back(track.bone);
  }
  return binding;
}

void sampleClip(const Clip& clip, const ClipBinding& binding, const LocalPose& rest, float time, LocalPose& out) {
  out = rest;
  const float t = clip.clipTime(time);
  const size_t n = std::min(clip.tracks.size(), binding.bone_of_track.size());
  for (size_t i = 0; i < n; ++i) {
    const int bone = binding.bone_of_track[i];
    if (bone < 0 || static_cast<size_t>(bone) >= out.size()) continue;
    const BoneTrack& track = clip.tracks[i];
    BoneTransform& b = out[static_cast<size_t>(bone)];
    // Keys are applied on top of what the bone already holds, so two tracks bound to one bone add
    // up instead of the later one winning.
    if (!track.rotation.empty()) b.rotation = b.rotation * sampleKeys(track.rotation, t, clip.length, clip.loop);
    if (!track.translation.empty()) b.translation += sampleKeys(track.translation, t, clip.length, clip.loop);
  }
}

}  // namespace engine::anim

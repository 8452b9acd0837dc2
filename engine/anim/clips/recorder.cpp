#include "engine/anim/clips/recorder.h"

#include <algorithm>
#include <cmath>

namespace engine::anim::clips {
namespace {

constexpr float kAngleTolerance = 0.005f * 3.14159265f / 180.0f;  // rad
constexpr float kMoveTolerance = 0.00005f;                        // m

// atan2 of the difference rotation, not acos of a dot product: acos near 1
// cannot tell angles under a few hundredths of a degree apart in floats.
float angleBetween(const Quat& a, const Quat& b) {
  const Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
  return 2.0f * std::atan2(glm::length(Vec3(d.x, d.y, d.z)), std::abs(d.w));
}

bool close(const Quat& a, const Quat& b) { return angleBetween(a, b) <= kAngleTolerance; }
bool close(const Vec3& a, const Vec3& b) { return glm::length(a - b) <= kMoveTolerance; }
Quat mix(const Quat& a, const Quat& b, float t) { return nlerp(a, b, t); }
Vec3 mix(const Vec3& a, const Vec3& b, float t) { return glm::mix(a, b, t); }

// Drops the keys that interpolation between the kept ones reproduces. For a
// loop the seam (last key back to the first) is part of the curve, so the
// last key is kept whenever the wrap needs it.
template <class T>
std::vector<Key<T>> reduce(const std::vector<Key<T>>& keys) {
  if (keys.size() <= 2) return keys;
  std::vector<Key<T>> out{keys.front()};
  size_t anchor = 0;
  for (size_t i = 1; i + 1 < keys.size(); ++i) {
    // Can the segment anchor..i+1 skip every key after the anchor up to i?
    const Key<T>& a = keys[anchor];
    const Key<T>& b = keys[i + 1];
    bool fits = true;
    for (size_t j = anchor + 1; j <= i && fits; ++j) {
      const float u = (keys[j].time - a.time) / std::max(1e-6f, b.time - a.time);
      fits = close(mix(a.value, b.value, u), keys[j].value);
    }
    if (!fits) {
      out.push_back(keys[i]);
      anchor = i;
    }
  }
  out.push_back(keys.back());
  return out;
}

template <class T>
bool constant(const std::vector<Key<T>>& keys, const T& value) {
  return std::all_of(keys.begin(), keys.end(), [&](const Key<T>& k) { return close(k.value, value); });
}

}  // namespace

ClipRecorder::ClipRecorder(std::string name, float length, bool loop, const Skeleton& skeleton)
    : skeleton_(&skeleton) {
  clip_.name = std::move(name);
  clip_.length = length;
  clip_.loop = loop;
}

void ClipRecorder::addPose(float time, const BodyPose& pose) { samples_.push_back({time, pose.local()}); }

void ClipRecorder::addRoot(float time, const Vec3& translation, const Quat& rotation) {
  clip_.root_translation.push_back({time, translation});
  clip_.root_rotation.push_back({time, glm::normalize(rotation)});
}

void ClipRecorder::addEvent(float time, std::string method) { clip_.events.push_back({time, std::move(method)}); }

Clip ClipRecorder::finish() {
  std::stable_sort(samples_.begin(), samples_.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
  for (int bone = 0; bone < skeleton_->boneCount(); ++bone) {
    const auto role = skeleton_->roleOf(bone);
    if (!role) continue;
    const Bone& rest = skeleton_->bone(bone);
    BoneTrack track;
    track.bone = humanBoneName(*role);
    for (const Sample& s : samples_) {
      const BoneTransform& b = s.pose[static_cast<size_t>(bone)];
      track.rotation.push_back({s.time, glm::normalize(glm::inverse(rest.rest_rotation) * b.rotation)});
      track.translation.push_back({s.time, b.translation - rest.rest_translation});
    }
    // Keep hemisphere continuity so nlerp between keys takes the short way.
    for (size_t i = 1; i < track.rotation.size(); ++i)
      if (glm::dot(track.rotation[i - 1].value, track.rotation[i].value) < 0.0f)
        track.rotation[i].value = -track.rotation[i].value;
    if (constant(track.rotation, Quat(1, 0, 0, 0))) track.rotation.clear();
    if (constant(track.translation, Vec3(0.0f))) track.translation.clear();
    track.rotation = reduce(track.rotation);
    track.translation = reduce(track.translation);
    if (!track.rotation.empty() || !track.translation.empty()) clip_.tracks.push_back(std::move(track));
  }
  if (constant(clip_.root_translation, Vec3(0.0f)) && constant(clip_.root_rotation, Quat(1, 0, 0, 0))) {
    clip_.root_translation.clear();
    clip_.root_rotation.clear();
  }
  clip_.root_translation = reduce(clip_.root_translation);
  clip_.root_rotation = reduce(clip_.root_rotation);
  std::stable_sort(clip_.events.begin(), clip_.events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  return std::move(clip_);
}

}  // namespace engine::anim::clips

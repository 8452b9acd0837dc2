/*
 * Steps through a clip's playback time and reduces the joint positions to worst-case figures for
 * foot sliding, hinge bends and limb clearance. Each measure poses the rig through sampleModel,
 * whose matrices leave the root motion out. Only the foot measure adds rootWorld, because sliding
 * shows only against the ground, while bends and distances within the body are the same wherever
 * the root stands. The reports start at neutral values that each sample can only push towards the
 * worse end.
 */
#include "clip_measure.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/anim/clips/body_pose.h"

namespace engine::anim::clips::test {

std::vector<Mat4> sampleModel(const Clip& clip, const Skeleton& skeleton, float t) {
  // The clip is bound afresh on each call, so nothing is kept between calls and clips and rigs can
  // be mixed freely. The result is indexed by the skeleton's bone index.
  const ClipBinding binding = bindClip(clip, skeleton);
  LocalPose pose;
  sampleClip(clip, binding, restPose(skeleton), t, pose);
  std::vector<Mat4> model;
  modelSpace(skeleton, pose, model);
  return model;
}

Mat4 rootWorld(const Clip& clip, float t) {
  // The delta adds up over whole cycles, so at t equal to the length a loop's root is one cycle
  // ahead instead of back at the origin. The last foot step relies on this.
  const RootDelta d = clip.rootDelta(0.0f, t);
  Mat4 m = glm::mat4_cast(d.rotation);
  m[3] = Vec4(d.translation, 1.0f);
  return m;
}

FootSlide measureFootSlide(const Clip& clip, const Skeleton& skeleton, float step) {
  FootSlide out;
  const int feet[] = {skeleton.find(HumanBone::LeftFoot), skeleton.find(HumanBone::RightFoot)};
  const Vec3 points[] = {kHeelPoint, kBallPoint};
  constexpr float kContact = 0.003f;  // m
  double sum = 0.0;
  int contacts = 0, samples = 0, with_contact = 0;
  auto sole = [&](float t, int foot, const Vec3& p) {
    const std::vector<Mat4> model = sampleModel(clip, skeleton, t);
    return Vec3(rootWorld(clip, t) * model[static_cast<size_t>(foot)] * Vec4(p, 1.0f));
  };
  // Both ends of a step must lie within the clip; the small tolerance keeps the last step when the
  // repeated additions round slightly upwards.
  for (float t = 0.0f; t + step <= clip.length + 1e-6f; t += step) {
    ++samples;
    bool any = false;
    for (int foot : feet) {
      if (foot == kNoBone) continue;
      for (const Vec3& p : points) {
        const Vec3 a = sole(t, foot, p), b = sole(t + step, foot, p);
        // Taken before the contact test, so points in the air count towards the lowest height too.
        out.lowest = std::min({out.lowest, a.y, b.y});
        // Steps in which the point lifts off or lands across the 3 mm limit are left out, and a
        // point below the floor still counts as contact.
        if (a.y > kContact || b.y > kContact) continue;
        // Horizontal movement only: 1 mm in a step of 1/240 s is 0.24 m/s.
        const float speed = glm::length(Vec2(b.x - a.x, b.z - a.z)) / step;
        if (speed > out.worst) {
          out.worst = speed;
          out.worst_time = t;
        }
        sum += speed;
        ++contacts;
        any = true;
      }
    }
    // Counted once per time step, however many of the sole points touch.
    if (any) ++with_contact;
  }
  out.mean = contacts ? static_cast<float>(sum / contacts) : 0.0f;
  out.contact_share = samples ? static_cast<float>(with_contact) / static_cast<float>(samples) : 0.0f;
  return out;
}

}  // namespace engine::anim::clips::test

namespace engine::anim::clips::test {

float segmentDistance(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
  // Closest points of two segments (Ericson, Real-Time Collision Detection 5.1.9).
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  // a and e are squared lengths, so the 1e-9 limits below treat a segment shorter than about 0.03
  // mm as a point and avoid dividing by nearly zero.
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0.0f, t = 0.0f;
  if (a <= 1e-9f && e <= 1e-9f) return glm::length(r);
  if (a <= 1e-9f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-9f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // The denominator vanishes for parallel segments, where many pairs are equally close; s can
      // then start at 0, and the steps below fit t and s to it.
      s = denom > 1e-9f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t falls off the second segment it is pinned to that end and s is solved again for the
      // end point. From (0,0,0)-(1,0,0) to (2,1,0)-(2,3,0), s clamps to 1 and t comes out as -0.5,
      // so t becomes 0, s stays 1 and the distance is the square root of 2.
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return glm::length((p1 + d1 * s) - (p2 + d2 * t));
}

namespace {

// fold_sign: +1 when the lower bone folds towards the upper bone's -z (knees),
// -1 towards its +z (elbows).
HingeReport hinge(const Clip& clip, const Skeleton& skeleton, float step, HumanBone upper_l, HumanBone lower_l,
                  HumanBone end_l, HumanBone upper_r, HumanBone lower_r, HumanBone end_r, float fold_sign) {
  HingeReport out;
  for (float t = 0.0f; t <= clip.length + 1e-6f; t += step) {
    const std::vector<Mat4> m = sampleModel(clip, skeleton, t);
    for (auto [u, l, e] : {std::tuple{upper_l, lower_l, end_l}, std::tuple{upper_r, lower_r, end_r}}) {
      // The rig must have all six bones, as the results of find are used directly as indices.
      const Mat4& mu = m[static_cast<size_t>(skeleton.find(u))];
      const Vec3 a = Vec3(mu[3]), b = Vec3(m[static_cast<size_t>(skeleton.find(l))][3]),
                 c = Vec3(m[static_cast<size_t>(skeleton.find(e))][3]);
      // The upper bone's own x axis is the hinge, so the measure turns with the limb.
      const Vec3 axis = glm::normalize(Vec3(mu[0]));
      const Vec3 upper = glm::normalize(b - a), lower = glm::normalize(c - b);
      // Bend about the hinge axis: the lower bone's turn from the upper's line.
      const Vec3 in_plane = glm::normalize(lower - axis * glm::dot(lower, axis));
      // For a thigh pointing down -y with its hinge along +x, a shin pointing to -z gives a cross
      // product along +x and a bend of +90 degrees. An elbow folding to +z gives the opposite
      // cross product, which a fold_sign of -1 turns positive again.
      const float signed_bend =
          glm::degrees(std::atan2(fold_sign * glm::dot(glm::cross(upper, in_plane), axis), glm::dot(upper, in_plane)));
      out.wrong_way = std::max(out.wrong_way, -signed_bend);
      out.most_bent = std::max(out.most_bent, signed_bend);
      // Rounding can push the dot product just past 1, where asin would return NaN.
      out.sideways = std::max(out.sideways, glm::degrees(std::asin(std::min(1.0f, std::abs(glm::dot(lower, axis))))));
    }
  }
  return out;
}

}  // namespace

HingeReport kneeReport(const Clip& clip, const Skeleton& s, float step) {
  return hinge(clip, s, step, HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot,
               HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot, 1.0f);
}

HingeReport elbowReport(const Clip& clip, const Skeleton& s, float step) {
  return hinge(clip, s, step, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand,
               HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand, -1.0f);
}

ClearanceReport clearance(const Clip& clip, const Skeleton& s, float step) {
  ClearanceReport out;
  auto at = [&](const std::vector<Mat4>& m, HumanBone b) { return Vec3(m[static_cast<size_t>(s.find(b))][3]); };
  // The trunk as a box in the chest bone's frame: 0.26 m wide, 0.16 m deep,
  // from the hips to the shoulders (the people's torso mesh, a little inside).
  const Vec3 half{0.12f, 0.0f, 0.075f};
  for (float t = 0.0f; t <= clip.length + 1e-6f; t += step) {
    const std::vector<Mat4> m = sampleModel(clip, s, t);
    // Working in the chest's frame lets the box lean and turn with the body.
    const Mat4 chest_inv = glm::inverse(m[static_cast<size_t>(s.find(HumanBone::Chest))]);
    for (auto [lower, hand] : {std::pair{HumanBone::LeftLowerArm, HumanBone::LeftHand},
                               std::pair{HumanBone::RightLowerArm, HumanBone::RightHand}}) {
      const Vec3 e = at(m, lower), w = at(m, hand);
      for (float u : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const Vec3 p = Vec3(chest_inv * Vec4(glm::mix(e, w, u), 1.0f));
        // Chest joint 0.23 m above the hips, 0.31 m below the shoulders.
        if (p.y < -0.2f || p.y > 0.28f) continue;
        // Depth to the nearest side face, negative once the point is outside either one: x 0.10
        // and z 0.05 give min(0.02, 0.025) = 0.02 m. Negative depths leave the report at its
        // starting 0.
        const float inside = std::min(half.x - std::abs(p.x), half.z - std::abs(p.z));
        out.arm_into_trunk = std::max(out.arm_into_trunk, inside);
      }
    }
    const float shins = segmentDistance(at(m, HumanBone::LeftLowerLeg), at(m, HumanBone::LeftFoot),
                                        at(m, HumanBone::RightLowerLeg), at(m, HumanBone::RightFoot));
    const float knees = glm::distance(at(m, HumanBone::LeftLowerLeg), at(m, HumanBone::RightLowerLeg));
    out.legs = std::min({out.legs, shins, knees});
  }
  return out;
}

}  // namespace engine::anim::clips::test

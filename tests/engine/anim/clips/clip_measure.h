#pragma once
// Measures of how a clip moves a body, sampled as the game would play it:
// the clip's pose on a rig, carried by the clip's own root motion.
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"

namespace engine::anim::clips::test {

// Model-space matrices of every bone at playback time t.
std::vector<Mat4> sampleModel(const Clip& clip, const Skeleton& skeleton, float t);
// The root's world transform at playback time t (clip start at the origin).
Mat4 rootWorld(const Clip& clip, float t);

// The sole points (heel, ball) in contact with the ground (under 3 mm)
// at both ends of a sample step, and how fast they move over it (m/s).
struct FootSlide {
  float worst = 0.0f;        // m/s, fastest contact point
  float worst_time = 0.0f;   // s, when
  float mean = 0.0f;         // m/s over every contact sample
  float contact_share = 0.0f;  // share of the samples with a foot point on the ground
  float lowest = 1e9f;       // m, the lowest any sole point went (below 0: through the floor)
};
FootSlide measureFootSlide(const Clip& clip, const Skeleton& skeleton, float step = 1.0f / 240.0f);

}  // namespace engine::anim::clips::test

namespace engine::anim::clips::test {

// Shortest distance between segments [a0, a1] and [b0, b1].
float segmentDistance(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1);

// Knees and elbows over every sampled frame (degrees): the hinge bend
// (+ the way the joint folds), the worst bend the wrong way, the largest
// bend and the largest sideways lean out of the hinge's plane.
struct HingeReport {
  float wrong_way = 0.0f;   // deg, bent against the joint (0 when never)
  float most_bent = 0.0f;   // deg
  float sideways = 0.0f;    // deg, out of the hinge plane
};
HingeReport kneeReport(const Clip& clip, const Skeleton& skeleton, float step = 1.0f / 60.0f);
HingeReport elbowReport(const Clip& clip, const Skeleton& skeleton, float step = 1.0f / 60.0f);

// Closest approaches over the clip (m): of a hand or forearm to the trunk's
// box, and of one leg to the other (shin to shin, thigh to thigh below the hips).
struct ClearanceReport {
  float arm_into_trunk = 0.0f;  // m a forearm point reached inside the trunk box (0: never)
  float legs = 1e9f;            // m, closest shin-shin or knee-knee distance
};
ClearanceReport clearance(const Clip& clip, const Skeleton& skeleton, float step = 1.0f / 60.0f);

}  // namespace engine::anim::clips::test

#pragma once
// Authoring a pose of a person the way an animator thinks of one: turn the
// spine this much, put the left foot there, the right hand on the wheel. The
// clip set (clip_set.h) is written with it on the authoring rig below, and
// the clips it records hold rotations relative to the rest pose, so they fit
// every rig of the same roles.
//
// Space: the character's root (its feet on the origin, +z forward, +x right,
// y up), metres and degrees. Left is -x.
#include "engine/anim/pose.h"
#include "engine/anim/skeleton.h"
#include "engine/core/math.h"

namespace engine::anim::clips {

enum class Side { Left, Right };
inline float sideSign(Side s) { return s == Side::Left ? -1.0f : 1.0f; }  // x of that side

// The rig the clips are authored on: the game's humanoid rig for a 1.8 m
// person of average build (engine/render/content/humanoid.h; a test checks
// the two agree): hip joints 0.95 m up, 0.44 m thigh and shin, ankles 0.07 m
// above the soles, shoulder joints 1.49 m up and 0.46 m apart, 0.30 m upper
// arm and 0.27 m forearm. Rest pose: standing, arms hanging at the sides,
// every rest rotation the identity.
const Skeleton& authoringSkeleton();

// Points of a foot in the foot bone's space (m): where the sole touches the
// ground, for the foot-sliding measure and for planting feet.
inline constexpr Vec3 kHeelPoint{0.0f, -0.07f, -0.05f};
inline constexpr Vec3 kBallPoint{0.0f, -0.07f, 0.13f};  // under the toes joint
inline constexpr float kAnkleHeight = 0.07f;            // m, ankle above a flat sole

class BodyPose {
 public:
  explicit BodyPose(const Skeleton& skeleton = authoringSkeleton());

  // The bone's rotation relative to its rest rotation, as Euler degrees
  // (x pitch, y yaw, z roll; applied yaw, pitch, roll). For a limb hanging
  // down, +x swings it backwards, -x forwards; +z swings a right limb out
  // to the right, -z a left one out to the left.
  BodyPose& turn(HumanBone bone, const Vec3& degrees);
  BodyPose& rotate(HumanBone bone, const Quat& relative_to_rest);
  // Moves the hips from their rest place (m, root space).
  BodyPose& moveHips(const Vec3& offset);

  // Two-bone IK of a leg: the ankle to `ankle` (root space), the foot turned
  // to `foot` (root space rotation), the knee pointing towards `knee` (a
  // direction). Returns how far (m) the target lay out of reach: the limb
  // stretches to 99.9 % and points at it.
  float placeFoot(Side side, const Vec3& ankle, const Quat& foot, const Vec3& knee = kForward);
  // The same for an arm: the wrist to `wrist`, the hand turned to `hand`,
  // the elbow pointing towards `elbow`.
  float placeHand(Side side, const Vec3& wrist, const Quat& hand, const Vec3& elbow);

  // Model-space (root space) transform of a bone with the pose as it stands.
  Mat4 model(HumanBone bone) const;
  Vec3 position(HumanBone bone) const { return Vec3(model(bone)[3]); }
  Quat rotation(HumanBone bone) const;

  const LocalPose& local() const { return local_; }
  const Skeleton& skeleton() const { return *skeleton_; }
  int index(HumanBone bone) const { return skeleton_->find(bone); }

 private:
  float placeLimb(HumanBone upper, HumanBone lower, HumanBone end, const Vec3& target, const Quat& end_rotation,
                  const Vec3& pole, float fold_sign);
  Quat parentRotation(int bone) const;

  const Skeleton* skeleton_;
  LocalPose local_;
};

// Rotation helpers in root space, degrees.
Quat yawPitchRoll(float yaw, float pitch, float roll);
inline Quat axisAngle(const Vec3& axis, float degrees) { return glm::angleAxis(glm::radians(degrees), axis); }

}  // namespace engine::anim::clips

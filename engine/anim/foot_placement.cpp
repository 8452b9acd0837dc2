/*
 * Fits the feet of an animated character to the ground and moves the hips to suit. modifyPose
 * rebuilds the pose in model space, has castDown look for ground along the character's own down
 * axis at each foot, and hands the resulting goals and a pelvis offset to HumanoidIK, which bends
 * the limbs later. The IK weight and pelvis offset persist between calls and ease towards their
 * targets, so each call continues from the last and dt must be the time since then.
 */
#include "engine/anim/foot_placement.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ragdoll_layout.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine::anim {

ENGINE_REGISTER(FootPlacement) {
  t.field("smooth_ik_transition", &FootPlacement::smooth_ik_transition);
  t.field("block_body_positioning", &FootPlacement::block_body_positioning);
  t.field("dynamic_body_placing", &FootPlacement::dynamic_body_placing);
  t.field("ground_layers", &FootPlacement::ground_layers);
  t.field("ray_above", &FootPlacement::ray_above);
  t.field("ray_below", &FootPlacement::ray_below);
  t.field("max_pelvis_drop", &FootPlacement::max_pelvis_drop);
  t.field("max_pelvis_rise", &FootPlacement::max_pelvis_rise);
  t.field("max_foot_tilt", &FootPlacement::max_foot_tilt);
  t.field("weight_speed", &FootPlacement::weight_speed);
  t.field("body_speed", &FootPlacement::body_speed);
}

namespace {

float positive(float v, float fallback) { return std::isfinite(v) && v >= 0.0f ? v : fallback; }

// Share of the gap closed this frame at `rate` per second.
float ease(float rate, float dt) { return std::clamp(positive(rate, 0.0f) * dt, 0.0f, 1.0f); }

}  // namespace

// `point` and `normal` are written only when the result is true. The second, costlier query runs
// only if the nearest hit belongs to this object or one of its children.
bool FootPlacement::castDown(const Vec3& from, float length, Vec3& point, Vec3& normal) const {
  PhysicsWorld* physics = world().system<PhysicsWorld>();
  if (!physics) return false;
  const Vec3 down = -(object().rotation() * kUp);
  auto own = [this](const RaycastHit& h) {
    const Object* o = h.object();
    return o && (o == &object() || o->isChildOf(&object()));
  };
  RaycastHit hit;
  if (!physics->raycast(from, down, hit, length, ground_layers, QueryTriggers::Ignore)) return false;
  if (own(hit)) {
    // Under the character's own collider: the first hit that is not its.
    bool found = false;
    for (const RaycastHit& h : physics->raycastAll(from, down, length, ground_layers, QueryTriggers::Ignore))
      if (!own(h)) {
        hit = h;
        found = true;
        break;
      }
    if (!found) return false;
  }
  point = hit.point;
  normal = hit.normal;
  return true;
}

void FootPlacement::modifyPose(const Skeleton& skeleton, const LocalPose& pose, HumanoidIK& ik, float dt) {
  dt = positive(dt, 0.0f);
  // With a speed of 8 and dt of 1/60 s the share is 0.133, so the weight goes 0, 0.133, 0.249 and
  // approaches 1 without overshooting.
  weight_ += ((smooth_ik_transition ? 1.0f : 0.0f) - weight_) * ease(weight_speed, dt);

  const Vec3 root_pos = object().position();
  const Quat root_rot = object().rotation();
  const Vec3 up = root_rot * kUp;
  modelPoses(skeleton, pose, model_);
  const float above = positive(ray_above, 0.5f);
  const float below = positive(ray_below, 0.5f);
  const float tilt = glm::radians(std::clamp(positive(max_foot_tilt, 30.0f), 0.0f, 89.0f));

  float lowest = 0.0f;
  bool any = false;
  for (int side = 0; side < 2; ++side) {
    const IKLimb limb = side == 0 ? IKLimb::LeftFoot : IKLimb::RightFoot;
    const int foot = skeleton.find(side == 0 ? HumanBone::LeftFoot : HumanBone::RightFoot);
    grounded_[side] = false;
    foot_offset_[side] = 0.0f;
    if (foot < 0 || size_t(foot) >= model_.size()) continue;
    const Vec3 f = root_pos + root_rot * model_[size_t(foot)].position;
    const Quat f_rot = glm::normalize(root_rot * model_[size_t(foot)].rotation);
    Vec3 point, normal;
    if (!finiteVec(f) || !castDown(f + up * above, above + below, point, normal)) {
      // Without ground the weights drop to zero at once, or the goal of an earlier pass would go
      // on pulling the foot.
      ik.setGoalWeights(limb, 0.0f, 0.0f);
      continue;
    }
    // Measured from the root, not the foot: ground 0.15 m above the root lifts a foot animated at
    // 0.10 m to 0.25 m, keeping its swing height.
    const float offset = glm::dot(point - root_pos, up);
    grounded_[side] = true;
    foot_offset_[side] = offset;
    // The first grounded foot sets the value; starting from 0 would hide that both feet stand
    // higher, say at 0.1 and 0.2.
    lowest = any ? std::min(lowest, offset) : offset;
    any = true;
    // The sole follows the slope, up to the tilt limit.
    Quat slope = rotationBetween(up, glm::normalize(normal));
    const float angle = glm::angle(slope);
    // A 45 degree slope with a limit of 30 keeps two thirds of its turn. The angle exceeds a
    // non-negative limit here, so the division is never by zero.
    if (angle > tilt) slope = glm::slerp(Quat(1, 0, 0, 0), slope, tilt / angle);
    ik.setGoal(limb, f + up * offset, glm::normalize(slope * f_rot), weight_, weight_);
  }

  float target = 0.0f;
  if (dynamic_body_placing && any) {
    const float rise = block_body_positioning ? 0.0f : positive(max_pelvis_rise, 0.2f);
    // Scaled by the IK weight so the hips don't sink for feet that still follow the clip.
    target = std::clamp(lowest, -positive(max_pelvis_drop, 0.4f), rise) * weight_;
  }
  pelvis_ += (target - pelvis_) * ease(body_speed, dt);
  ik.setPelvisOffset(pelvis_);
}

}  // namespace engine::anim

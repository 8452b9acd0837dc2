/*
 * Keeps a camera behind a moving car. Each frame lateUpdate gets the car from findTarget, has
 * computeWanted fill heading_, aim_ and wanted_, then eases the pose towards them and sets the
 * lens from the speed. snap uses the same computation but sets the pose at once. It has to come
 * first for a new car, because the smoothing builds on the heading and car positions kept from the
 * frame before.
 */
#include "engine/kits/car_chase_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"

namespace engine::kits {

ENGINE_REGISTER(CarChaseCamera) {
  t.field("target", &CarChaseCamera::target);
  t.field("target_name", &CarChaseCamera::target_name);
  t.field("distance", &CarChaseCamera::distance);
  t.field("height", &CarChaseCamera::height);
  t.field("look_height", &CarChaseCamera::look_height);
  t.field("look_ahead", &CarChaseCamera::look_ahead);
  t.field("max_look_ahead", &CarChaseCamera::max_look_ahead);
  t.field("follow_rate", &CarChaseCamera::follow_rate);
  t.field("look_rate", &CarChaseCamera::look_rate);
  t.field("heading_rate", &CarChaseCamera::heading_rate);
  t.field("fov_still", &CarChaseCamera::fov_still);
  t.field("fov_fast", &CarChaseCamera::fov_fast);
  t.field("fov_speed_kmh", &CarChaseCamera::fov_speed_kmh);
  t.field("wall_margin", &CarChaseCamera::wall_margin);
  t.field("min_distance", &CarChaseCamera::min_distance);
  t.field("collision_mask", &CarChaseCamera::collision_mask);
}

namespace {

// Share of the way a spring of `rate` per second covers in dt.
float approach(float rate, float dt) { return 1.0f - std::exp(-std::max(rate, 0.0f) * std::max(dt, 0.0f)); }

Vec3 flatForward(const Object& o, const Vec3& fallback) {
  Vec3 f = o.forward();
  f.y = 0;
  const float len = glm::length(f);
  return len > 1e-3f ? f / len : fallback;
}

bool sane(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// The car already followed is kept while its name still matches, which saves the lookup and avoids
// hopping between active objects of the same name.
Object* CarChaseCamera::findTarget() {
  Object* t = target.get();
  if (t && t->activeInHierarchy()) return t;
  Object* f = followed_.get();
  if (f && f->activeInHierarchy() && f->name() == target_name) return f;
  return target_name.empty() ? nullptr : world().find(target_name);
}

void CarChaseCamera::computeWanted(Object& car) {
  const float dt = time().deltaTime;
  const Vec3 car_pos = car.position();
  Vec3 velocity(0.0f);
  // Without a body the velocity comes from the distance moved since the last call; a zero dt
  // leaves it at zero instead of dividing.
  if (const RigidBody* rb = car.getComponent<RigidBody>()) velocity = rb->velocity();
  else if (dt > 0) velocity = (car_pos - last_car_position_) / dt;
  last_car_position_ = car_pos;
  if (!sane(velocity)) velocity = Vec3(0.0f);

  // Swing round behind the car's heading.
  const Vec3 forward = flatForward(car, heading_);
  // The blend of two unit vectors is shorter than one, so it is normalised again. Opposite vectors
  // at a share of 0.5 cancel out, and the car's forward is taken instead.
  Vec3 h = heading_ + (forward - heading_) * approach(heading_rate, dt);
  h.y = 0;
  heading_ = glm::length(h) > 1e-3f ? glm::normalize(h) : forward;

  Vec3 lead = velocity * look_ahead;
  const float lead_len = glm::length(lead);
  // With the defaults, 30 m/s gives a lead of 9 m, scaled by 6/9 to 6 m; the cap takes hold above
  // 20 m/s.
  if (lead_len > max_look_ahead) lead *= max_look_ahead / lead_len;
  aim_ = car_pos + Vec3(0, look_height, 0) + lead;
  const Vec3 pivot = car_pos + Vec3(0, look_height, 0);
  wanted_ = car_pos + Vec3(0, height, 0) - heading_ * distance;

  // Walls between the car and the camera pull it in.
  blocked_ = false;
  PhysicsWorld* physics = world().system<PhysicsWorld>();
  const Vec3 to_cam = wanted_ - pivot;
  const float reach = glm::length(to_cam);
  if (!physics || reach < 1e-3f) return;
  const Vec3 dir = to_cam / reach;
  const RigidBody* own = car.getComponent<RigidBody>();
  // The ray runs wall_margin past the wanted place so that a wall just behind it counts too. The
  // first hit that is not on the car decides, so this needs the hits nearest first.
  for (const RaycastHit& hit : physics->raycastAll(pivot, dir, reach + wall_margin, collision_mask,
                                                   QueryTriggers::Ignore)) {
    if (own && hit.rigidbody == own) continue;
    const Object* o = hit.object();
    if (o && (o == &car || o->isChildOf(&car))) continue;
    // With the defaults a wall 4 m out leaves 3.7 m, and one at 1 m gives min_distance, 1.2 m,
    // rather than 0.7 m.
    const float keep = std::max(min_distance, hit.distance - wall_margin);
    if (keep < reach) {
      wanted_ = pivot + dir * keep;
      blocked_ = true;
    }
    break;
  }
}

void CarChaseCamera::snap() {
  Object* car = findTarget();
  if (!car) return;
  followed_ = Handle<Object>(car);
  heading_ = flatForward(*car, Vec3(0, 0, 1));
  // Set before computeWanted, or a car without a body would seem to have covered the whole way
  // from the old target in one frame.
  last_car_position_ = car->position();
  computeWanted(*car);
  follow_origin_ = car->position();
  object().setPositionAndRotation(wanted_, lookRotation(aim_ - wanted_));
}

void CarChaseCamera::lateUpdate() {
  Object* car = findTarget();
  if (!car) return;
  if (followed_.get() != car) {
    snap();
    return;
  }
  const float dt = time().deltaTime;
  computeWanted(*car);
  // The spring works on the offset from the car, so a car at a steady speed
  // is not left behind; swings, climbs and walls are smoothed.
  const Vec3 car_pos = car->position();
  // Measured from the car's previous position: when the car moves 0.5 m the camera is carried the
  // same 0.5 m, and only the change of offset is smoothed.
  Vec3 offset = object().position() - follow_origin_;
  offset += (wanted_ - car_pos - offset) * approach(follow_rate, dt);
  const Vec3 p = car_pos + offset;
  follow_origin_ = car_pos;
  const Vec3 look = aim_ - p;
  const Quat want = glm::length(look) > 1e-3f ? lookRotation(look) : object().rotation();
  const Quat q = glm::slerp(object().rotation(), want, approach(look_rate, dt));
  object().setPositionAndRotation(p, glm::normalize(q));

  if (Camera* cam = object().getComponent<Camera>()) {
    float speed_kmh = 0.0f;
    if (const RigidBody* rb = car->getComponent<RigidBody>()) speed_kmh = rb->speed() * 3.6f;
    // With the defaults 90 km/h gives k = 0.5 and 65 degrees; a fov_speed_kmh of zero or less
    // keeps fov_still.
    const float k = fov_speed_kmh > 0 ? std::clamp(speed_kmh / fov_speed_kmh, 0.0f, 1.0f) : 0.0f;
    cam->field_of_view = fov_still + (fov_fast - fov_still) * k;
  }
}

}  // namespace engine::kits

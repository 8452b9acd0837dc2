// Ray-cast wheels: suspension and tyre impulses on the body, before Bullet
// moves it. Each wheel works on the velocity the previous wheels left (one
// Gauss-Seidel pass), so four wheels do not over-correct together.
#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

using detail::BodySlot;
using detail::ColliderSlot;

namespace {

float effectiveMass(btRigidBody& body, const Vec3& point, const Vec3& dir) {
  const float denominator = body.computeImpulseDenominator(detail::bt(point), detail::bt(dir));
  return denominator > 0 ? 1.0f / denominator : 0.0f;
}

// A wheel in the air: the motor spins it up, the brake and bearing slow it.
void spinFreely(WheelCollider& w, float& spin, float dt) {
  const float r = std::max(w.radius, 1e-3f);
  const float inertia = std::max(0.5f * w.mass * r * r, 1e-3f);  // kg*m^2, a solid disc
  spin += w.motor_torque / inertia * dt;
  const float slowing = (std::max(0.0f, w.brake_torque) + std::max(0.0f, w.wheel_damping_rate)) /
                        inertia * dt;
  spin = spin > 0 ? std::max(0.0f, spin - slowing) : std::min(0.0f, spin + slowing);
}

}  // namespace

void PhysicsWorld::Impl::simulateWheels(BodySlot* b, float dt) {
  if (!b->in_bullet || !b->body) return;
  btRigidBody& body = *b->body;
  const bool dynamic = !b->kinematic;
  if (dynamic && !body.isActive()) {
    bool driven = false;
    for (ColliderSlot* s : b->colliders)
      if (s->wheel && s->wheel->motor_torque != 0.0f) driven = true;
    if (!driven) return;  // a parked car stays asleep
    body.activate(true);
  }
  const Vec3 g = b->use_gravity && dynamic ? gravity : Vec3(0.0f);
  for (ColliderSlot* s : b->colliders) {
    if (!s->wheel) continue;
    WheelCollider& w = *s->wheel;
    const Object& wo = w.object();
    const Quat q = wo.rotation();
    const Vec3 up = q * kUp;
    const Vec3 mount = wo.transformPoint(w.center);
    const float r = std::max(w.radius, 1e-3f);
    const float travel = std::max(w.suspension_distance, 0.0f);

    detail::QueryFilter f;
    f.mask = LayerCollision::mask(wo.layer());
    f.triggers = false;
    f.ignore_body = b;
    RaycastHit h;
    w.extension_valid_ = true;
    if (!castRay(mount, mount - up * (travel + r), f, h)) {
      w.grounded_ = false;
      w.hit_ = WheelHit{};
      w.extension_ = travel;
      spinFreely(w, w.spin_, dt);
      w.spin_angle_ = std::fmod(w.spin_angle_ + w.spin_ * dt, 2.0f * SIMD_PI);
      continue;
    }
    w.grounded_ = true;
    const float x = h.distance - r;  // extension below the mount; < 0 when bottomed out
    const float compression = travel - std::clamp(x, 0.0f, travel);
    w.extension_ = std::clamp(x, 0.0f, travel);

    const Vec3 com = detail::gl(body.getCenterOfMassPosition());
    const Vec3 rel = h.point - com;
    Vec3 v = detail::gl(body.getVelocityInLocalPoint(detail::bt(rel)));
    btRigidBody* ground = nullptr;
    if (h.rigidbody && h.rigidbody->slot_ && h.rigidbody->slot_->in_bullet) {
      ground = h.rigidbody->slot_->body.get();
      v -= detail::gl(ground->getVelocityInLocalPoint(
          detail::bt(h.point) - ground->getCenterOfMassPosition()));
    }

    // Tyre frame on the ground.
    const Vec3 n = glm::length(h.normal) > 0 ? h.normal : up;
    const Vec3 heading = glm::angleAxis(glm::radians(w.steer_angle), up) * (q * kForward);
    Vec3 fwd = heading - n * glm::dot(heading, n);
    fwd = glm::length(fwd) > 1e-6f ? glm::normalize(fwd) : q * kForward;
    const Vec3 side = glm::normalize(glm::cross(n, fwd));

    float load_impulse = 0.0f;
    if (dynamic) {
      // Suspension: spring on compression, damper on its speed (never so
      // strong that it reverses the motion in one step).
      const float v_up = glm::dot(v, up);
      const float m_up = effectiveMass(body, h.point, up);
      float damping = -w.damper * v_up * dt;
      const float damping_cap = m_up * std::abs(v_up);
      damping = std::clamp(damping, -damping_cap, damping_cap);
      load_impulse = std::max(0.0f, w.spring * compression * dt + damping);
      if (x < 0 && v_up < 0) load_impulse += -v_up * m_up;  // bump stop
    }
    const float load = load_impulse / dt;  // N

    float j_forward = 0.0f, j_side = 0.0f;
    if (dynamic && load_impulse > 0) {
      // Aim at the velocity after this step's gravity, so brakes hold on a slope.
      const Vec3 v_next = v + g * dt;
      const float v_f = glm::dot(v_next, fwd);
      const float v_s = glm::dot(v_next, side);
      const float drive = w.motor_torque / r * dt;
      const float brake = std::max(0.0f, w.brake_torque) / r * dt;
      const float stop = -v_f * effectiveMass(body, h.point, fwd);
      j_forward = drive + std::clamp(stop - drive, -brake, brake);
      j_side = -v_s * effectiveMass(body, h.point, side);
      // Grip: an ellipse of forward and sideways friction times the load.
      const float grip_f = std::max(0.0f, w.forward_friction) * load_impulse;
      const float grip_s = std::max(0.0f, w.sideways_friction) * load_impulse;
      const float uf = grip_f > 0 ? j_forward / grip_f : (j_forward != 0 ? 1e9f : 0.0f);
      const float us = grip_s > 0 ? j_side / grip_s : (j_side != 0 ? 1e9f : 0.0f);
      const float k = std::sqrt(uf * uf + us * us);
      if (k > 1.0f) {
        j_forward /= k;
        j_side /= k;
      }
      w.hit_.forward_slip = grip_f > 0 ? std::clamp(j_forward / grip_f, -1.0f, 1.0f) : 0.0f;
      w.hit_.sideways_slip = grip_s > 0 ? std::clamp(j_side / grip_s, -1.0f, 1.0f) : 0.0f;
      const Vec3 j = up * load_impulse + fwd * j_forward + side * j_side;
      body.applyImpulse(detail::bt(j), detail::bt(rel));
      if (ground && !ground->isStaticOrKinematicObject()) {
        ground->activate(true);
        ground->applyImpulse(detail::bt(-j), detail::bt(h.point) - ground->getCenterOfMassPosition());
      }
    } else {
      w.hit_.forward_slip = 0.0f;
      w.hit_.sideways_slip = 0.0f;
    }
    w.hit_.point = h.point;
    w.hit_.normal = n;
    w.hit_.forward_dir = fwd;
    w.hit_.sideways_dir = side;
    w.hit_.force = load;
    w.hit_.collider = h.collider;
    // A rolling wheel turns with the ground speed.
    w.spin_ = glm::dot(v, fwd) / r;
    w.spin_angle_ = std::fmod(w.spin_angle_ + w.spin_ * dt, 2.0f * SIMD_PI);
  }
}

}  // namespace engine

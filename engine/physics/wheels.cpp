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

namespace {

// A grounded wheel's contact for the friction passes.
struct TyreContact {
  WheelCollider* wheel;
  Vec3 point, rel, fwd, side;
  btRigidBody* ground;  // a dynamic or kinematic body under the wheel, or null
  float m_f, m_s;       // effective masses along the tyre's axes, kg
  float grip_f, grip_s; // N*s this step
  float drive, brake;   // N*s this step
  float brake_acc = 0, side_acc = 0;  // accumulated constraint impulses
};

Vec3 contactVelocity(btRigidBody& body, const TyreContact& c) {
  Vec3 v = detail::gl(body.getVelocityInLocalPoint(detail::bt(c.rel)));
  if (c.ground)
    v -= detail::gl(c.ground->getVelocityInLocalPoint(detail::bt(c.point) -
                                                      c.ground->getCenterOfMassPosition()));
  return v;
}

void push(btRigidBody& body, const TyreContact& c, const Vec3& j) {
  if (glm::dot(j, j) <= 0) return;
  body.applyImpulse(detail::bt(j), detail::bt(c.rel));
  if (c.ground && !c.ground->isStaticOrKinematicObject()) {
    c.ground->activate(true);
    c.ground->applyImpulse(detail::bt(-j), detail::bt(c.point) - c.ground->getCenterOfMassPosition());
  }
}

constexpr int kFrictionPasses = 6;
// units/s: a braked tyre sliding faster than this has locked its wheel.
constexpr float kLockSlide = 0.3f;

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
  std::vector<TyreContact> contacts;

  // Suspension, wheel by wheel.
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

    TyreContact c{};
    c.wheel = &w;
    c.point = h.point;
    c.rel = h.point - detail::gl(body.getCenterOfMassPosition());
    c.ground = h.rigidbody && h.rigidbody->slot_ && h.rigidbody->slot_->in_bullet
                   ? h.rigidbody->slot_->body.get()
                   : nullptr;
    const Vec3 n = glm::length(h.normal) > 0 ? h.normal : up;
    const Vec3 heading = glm::angleAxis(glm::radians(w.steer_angle), up) * (q * kForward);
    Vec3 fwd = heading - n * glm::dot(heading, n);
    c.fwd = glm::length(fwd) > 1e-6f ? glm::normalize(fwd) : q * kForward;
    c.side = glm::normalize(glm::cross(n, c.fwd));
    const Vec3 v = contactVelocity(body, c);

    float load_impulse = 0.0f;
    if (dynamic) {
      // Spring on compression, damper on its speed (never so strong that it
      // reverses the motion in one step).
      // The compression speed is how fast the mount nears the ground along
      // the suspension axis: the speed towards the ground plane over the
      // axis's slant to it. (The plain speed along the axis would read a bike
      // or car pitched a degree or two at speed as a fast compression, and
      // the dampers would lift it off the road.)
      const float v_up = glm::dot(v, n) / std::max(glm::dot(up, n), 0.2f);
      const float m_up = effectiveMass(body, h.point, up);
      const float cap = m_up * std::abs(v_up);
      const float damping = std::clamp(-w.damper * v_up * dt, -cap, cap);
      load_impulse = std::max(0.0f, w.spring * compression * dt + damping);
      if (x < 0 && v_up < 0) load_impulse += -v_up * m_up;  // bump stop
      push(body, c, up * load_impulse);
    }

    w.hit_ = WheelHit{};
    w.hit_.point = h.point;
    w.hit_.normal = n;
    w.hit_.forward_dir = c.fwd;
    w.hit_.sideways_dir = c.side;
    w.hit_.force = load_impulse / dt;
    w.hit_.collider = h.collider;
    // A rolling wheel turns with the ground speed.
    w.spin_ = glm::dot(v, c.fwd) / r;
    w.spin_angle_ = std::fmod(w.spin_angle_ + w.spin_ * dt, 2.0f * SIMD_PI);

    if (!dynamic || load_impulse <= 0) continue;
    c.m_f = effectiveMass(body, h.point, c.fwd);
    c.m_s = effectiveMass(body, h.point, c.side);
    c.grip_f = std::max(0.0f, w.forward_friction) * load_impulse;
    c.grip_s = std::max(0.0f, w.sideways_friction) * load_impulse;
    c.drive = w.motor_torque / r * dt;
    c.brake = std::max(0.0f, w.brake_torque) / r * dt;
    contacts.push_back(c);
  }

  // Tyres: the motor pushes; brakes and sideways grip hold the contact points
  // still (aiming at the velocity after this step's gravity, so brakes hold on
  // a slope), within an ellipse of grip. A few passes over all wheels, with
  // accumulated impulses, settle four contacts on one body without jitter.
  auto total = [](const TyreContact& c, float brake_acc, float side_acc, float& jf, float& js) {
    jf = c.drive + brake_acc;
    js = side_acc;
    const float uf = c.grip_f > 0 ? jf / c.grip_f : (jf != 0 ? 1e9f : 0.0f);
    const float us = c.grip_s > 0 ? js / c.grip_s : (js != 0 ? 1e9f : 0.0f);
    const float k = std::sqrt(uf * uf + us * us);
    if (k > 1.0f) {
      jf /= k;
      js /= k;
    }
  };
  for (TyreContact& c : contacts) {
    float jf, js;
    total(c, 0.0f, 0.0f, jf, js);
    push(body, c, c.fwd * jf + c.side * js);
  }
  for (int pass = 0; pass < kFrictionPasses; ++pass) {
    for (TyreContact& c : contacts) {
      const Vec3 v = contactVelocity(body, c) + g * dt;
      float old_f, old_s;
      total(c, c.brake_acc, c.side_acc, old_f, old_s);
      const float brake_acc =
          std::clamp(c.brake_acc - glm::dot(v, c.fwd) * c.m_f, -c.brake, c.brake);
      const float side_acc = c.side_acc - glm::dot(v, c.side) * c.m_s;
      float new_f, new_s;
      total(c, brake_acc, side_acc, new_f, new_s);
      // Keep what the ellipse allowed, so the next pass starts from it.
      c.brake_acc = new_f - c.drive;
      c.side_acc = new_s;
      push(body, c, c.fwd * (new_f - old_f) + c.side * (new_s - old_s));
    }
  }
  for (TyreContact& c : contacts) {
    float jf, js;
    total(c, c.brake_acc, c.side_acc, jf, js);
    c.wheel->hit_.forward_slip = c.grip_f > 0 ? std::clamp(jf / c.grip_f, -1.0f, 1.0f) : 0.0f;
    c.wheel->hit_.sideways_slip = c.grip_s > 0 ? std::clamp(js / c.grip_s, -1.0f, 1.0f) : 0.0f;
    // A brake stronger than the tyre's grip locks the wheel: it stops turning
    // while the tyre slides over the ground.
    const float rolling = glm::dot(contactVelocity(body, c), c.fwd);
    if (c.brake > 0 && c.brake >= c.grip_f && std::abs(rolling) > kLockSlide) {
      c.wheel->spin_angle_ -= c.wheel->spin_ * dt;  // it did not turn this step after all
      c.wheel->spin_ = 0.0f;
    }
  }
}

}  // namespace engine

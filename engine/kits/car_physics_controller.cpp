/*
 * Turns the throttle, brake, steer and handbrake fields into motor torque, brake torque and steer
 * angle on the wheel colliders, plus forces on the rigid body, once per physics step. setUp sorts
 * the wheels into axles and left-right pairs by where they are mounted, and applyTuning then
 * writes the handling into body and colliders; a step needs both done first. fixedUpdate measures
 * the speed, chooses the gear, steers, drives and brakes, then pushes the body. That order
 * matters, because later stages read the speed, gear and shift timer stored by earlier ones.
 */
#include "engine/kits/car_physics_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine::kits {

ENGINE_REGISTER(CarPhysicsController) {
  t.field("handling", &CarPhysicsController::handling);
  t.field("throttle", &CarPhysicsController::throttle);
  t.field("brake", &CarPhysicsController::brake);
  t.field("steer", &CarPhysicsController::steer);
  t.field("handbrake", &CarPhysicsController::handbrake);
}

namespace {

constexpr float kStandstill = 0.5f;      // m/s: slow enough to change between forward and reverse
constexpr float kPressed = 0.1f;         // a pedal counts as held above this
constexpr float kRpmFollowRate = 12.0f;  // 1/s: how fast the gauge catches the engine
constexpr float kGravity = 9.81f;        // m/s^2
constexpr float kTwoPi = 6.2831853f;

// NaN compares false with everything, so std::clamp would let it through; inputs pass here before
// they are clamped.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// Example with total 1000 and caps 100 and 800: open gives 100 to each wheel. Limited slip with
// bias 2.5 and preload 150 offers the strong wheel min(900, 2.5 x 100 + 150) = 400, so the result
// is 100 and 400. When both caps exceed half the total, both modes split it evenly.
std::pair<float, float> splitAxleTorque(float total, float cap_a, float cap_b, bool limited_slip,
                                        float bias, float preload) {
  // The limits work on magnitudes; the sign goes back on at the return, so reverse torque is
  // shared by the same rules.
  const float sign = total < 0 ? -1.0f : 1.0f;
  const float want = std::abs(total) * 0.5f;
  cap_a = std::max(0.0f, cap_a);
  cap_b = std::max(0.0f, cap_b);
  const float weak_cap = std::min(cap_a, cap_b);
  const float weak = std::min(want, weak_cap);
  if (!limited_slip) return {sign * weak, sign * weak};
  // The gripping wheel takes what the weak one cannot, up to the bias.
  const float strong = std::min(std::abs(total) - weak, bias * weak + preload);
  // The strong wheel is still bound by its own tyre: with a cap of 300 in the example above, 400
  // becomes 300.
  const float strong_capped = std::min(strong, std::max(cap_a, cap_b));
  return cap_a <= cap_b ? std::pair{sign * weak, sign * strong_capped}
                        : std::pair{sign * strong_capped, sign * weak};
}

// Setting tuned_ makes setUp skip the named entry, so a tuning given here before the first step
// wins over `handling`. Before set-up the values are just stored, since the axles applyTuning
// relies on are not known yet.
void CarPhysicsController::setHandling(const CarHandling& h) {
  tuning_ = h;
  tuned_ = true;
  if (set_up_) applyTuning();
}

void CarPhysicsController::addWheel(WheelCollider* wheel, Object* visual) {
  if (!wheel) return;
  Wheel w;
  w.collider = Handle<WheelCollider>(wheel);
  w.visual = Handle<Object>(visual);
  wheels_.push_back(w);
  set_up_ = false;  // the axles are worked out again at the next step
}

RigidBody* CarPhysicsController::body() const { return body_.get(); }

void CarPhysicsController::onStart() { setUp(); }

// A collider without the name prefix still becomes a wheel, just with no visible one. addWheel
// clears set_up_, so this has to run before setUp raises the flag at its end.
void CarPhysicsController::findWheels() {
  Object* root = &object();
  for (WheelCollider* w : root->getComponentsInChildren<WheelCollider>(true)) {
    std::string name = w->object().name();
    const std::string prefix = "WheelCollider_";
    Object* visual = nullptr;
    if (name.starts_with(prefix)) visual = root->findChild("Wheel_" + name.substr(prefix.size()));
    addWheel(w, visual);
  }
}

// Runs at start and again from fixedUpdate whenever addWheel has cleared set_up_. The named
// handling is looked up a single time: tuned_ is set even when the entry is missing, so a later
// pass neither repeats the error nor overwrites the tuning.
void CarPhysicsController::setUp() {
  body_ = Handle<RigidBody>(object().getComponent<RigidBody>());
  if (wheels_.empty()) findWheels();
  if (!tuned_ && !handling.empty()) {
    if (const CarHandling* h = carHandling(world()).find(handling)) {
      tuning_ = *h;
    } else {
      Log::error("CarPhysicsController on '" + object().path() + "', field 'handling': no entry \"" + handling +
                 "\" in vehicles/handling.json; the car drives on the built-in handling");
    }
    tuned_ = true;
  }
  // Without a body the axles are still worked out, but applyTuning stops after marking the driven
  // wheels and fixedUpdate returns early.
  if (!body_) {
    Log::error("CarPhysicsController on '" + object().path() + "': no RigidBody on the object; the car cannot drive");
  }
  // Axles: wheels ahead of the middle steer.
  float min_z = std::numeric_limits<float>::max(), max_z = -min_z;
  for (Wheel& w : wheels_) {
    WheelCollider* c = w.collider.get();
    if (!c) continue;
    const Vec3 local = object().inverseTransformPoint(c->object().transformPoint(c->center.get()));
    w.x = local.x;
    w.z = local.z;
    min_z = std::min(min_z, w.z);
    max_z = std::max(max_z, w.z);
  }
  // Axles at z = 1.4 and -1.2 put the middle at 0.1. The test below is strict, so a wheel exactly
  // on the middle counts as rear, and if all share one z none of them steers.
  const float mid_z = 0.5f * (min_z + max_z);
  float track = 0.0f;
  int tracked = 0;
  for (Wheel& w : wheels_) {
    w.front = w.z > mid_z;
    w.left = w.x < 0;
    track += std::abs(w.x) * 2.0f;
    ++tracked;
  }
  // With no spread along z the previous axle positions and wheelbase stay, so the steering
  // geometry never gets a zero wheelbase from here.
  if (max_z > min_z) {
    front_z_ = max_z;
    rear_z_ = min_z;
    wheelbase_ = max_z - min_z;
  }
  if (tracked) track_ = track / float(tracked);
  // Pairs: the n-th left wheel of an axle with its n-th right wheel.
  pairs_.clear();
  // Index 0 is the rear axle and 1 the front, the same order as axle_total in driveWheels.
  for (int axle = 0; axle < 2; ++axle) {
    std::vector<int> left, right;
    for (size_t i = 0; i < wheels_.size(); ++i)
      if (wheels_[i].front == (axle == 1)) (wheels_[i].left ? left : right).push_back(int(i));
    // Two left wheels and one right give the pairs (l0, r0) and (l1, -1); partners are matched by
    // their order in wheels_, not by position.
    const size_t n = std::max(left.size(), right.size());
    for (size_t i = 0; i < n; ++i)
      pairs_.push_back({i < left.size() ? left[i] : -1, i < right.size() ? right[i] : -1, axle == 1});
    pairs_on_axle_[axle] = int(n);
    wheels_on_axle_[axle] = int(left.size() + right.size());
  }
  set_up_ = true;
  applyTuning();
}

void CarPhysicsController::applyTuning() {
  const CarHandling& h = tuning_;
  for (Wheel& w : wheels_) {
    // For RearWheels the comparison with FrontWheels is false, which equals w.front on the rear
    // wheels, so the one expression covers both two-wheel layouts.
    w.driven = h.drive == DriveLayout::AllWheels || (h.drive == DriveLayout::FrontWheels) == w.front;
  }
  RigidBody* rb = body_.get();
  if (!rb) return;
  // The mass must be set before the springs below, which are computed from rb->mass.
  if (h.mass > 0) rb->mass = h.mass;
  const float mid = 0.5f * (front_z_ + rear_z_);
  rb->setCenterOfMass({0.0f, h.com_height, mid + h.com_forward});
  // Springs from the wanted bounce frequency of each corner's share of the
  // mass: k = m (2 pi f)^2, damper a share of critical, 2 sqrt(k m).
  const float front_share = std::clamp((mid + h.com_forward - rear_z_) / std::max(wheelbase_, 0.1f), 0.1f, 0.9f);
  // front_share grows as the centre of mass moves forward: 0.26 m ahead on a 2.6 m wheelbase gives
  // 0.6. Its clamp keeps some spring on both axles however far the centre is moved.
  int fronts = 0, rears = 0;
  for (const Wheel& w : wheels_) (w.front ? fronts : rears) += 1;
  for (Wheel& w : wheels_) {
    WheelCollider* c = w.collider.get();
    if (!c) continue;
    const float share = w.front ? front_share / std::max(fronts, 1) : (1.0f - front_share) / std::max(rears, 1);
    // A 300 kg corner at 1.7 Hz has omega of about 10.68, so the spring is about 34,200 N/m and,
    // at 0.45 of critical, the damper about 2,880 N s/m.
    const float corner = rb->mass * share;
    const float omega = kTwoPi * h.suspension_frequency;
    c->spring = corner * omega * omega;
    c->damper = 2.0f * h.suspension_damping * std::sqrt(c->spring * corner);
    c->suspension_distance = h.suspension_travel;
    c->forward_friction = w.front ? h.grip_front : h.grip_rear;
    c->sideways_friction = c->forward_friction;
  }
  // A new tuning may have fewer gears than the one engaged. Zero is not a usable gear, because the
  // ratio is read at gear_ - 1.
  gear_ = std::clamp(gear_, -1, gearCount());
  if (gear_ == 0) gear_ = 1;
  rpm_ = std::max(rpm_, h.idle_rpm);
}

// Signed mean over the driven wheels whose collider still exists, 0 if there are none. One
// spinning wheel raises it: 1000 and 200 rpm give 600, which then feeds both shifting and engine
// speed.
float CarPhysicsController::drivenWheelRpm() const {
  float sum = 0.0f;
  int n = 0;
  for (const Wheel& w : wheels_) {
    if (!w.driven) continue;
    if (const WheelCollider* c = w.collider.get()) {
      sum += c->rpm();
      ++n;
    }
  }
  return n ? sum / float(n) : 0.0f;
}

void CarPhysicsController::chooseGear() {
  const CarHandling& h = tuning_;
  // Forward and reverse change only at a standstill, by the pedals.
  if (std::abs(forward_speed_) < kStandstill) {
    // The other pedal has to be up, so holding both at a standstill keeps the present gear. This
    // change starts no shift timer and drive is available at once.
    if (gear_ > 0 && brake > kPressed && throttle < kPressed) gear_ = -1;
    else if (gear_ < 0 && throttle > kPressed && brake < kPressed) gear_ = 1;
  }
  if (gear_ < 0 || shift_timer_ > 0 || shift_hold_ > 0) return;
  const float ratio = h.gear_ratios[size_t(gear_ - 1)];
  // With the default ratios, wheels at 800 rpm in 2nd give 800 x 2.1 x 3.9 = 6552 rpm, above 6300,
  // so 3rd is taken. There the engine turns at 4680, well above the 2600 that would shift back
  // down.
  const float rpm = std::abs(drivenWheelRpm()) * ratio * h.final_drive;
  int next = gear_;
  if (rpm > h.shift_up_rpm && gear_ < gearCount()) next = gear_ + 1;
  else if (rpm < h.shift_down_rpm && gear_ > 1) next = gear_ - 1;
  if (next == gear_) return;
  gear_ = next;
  shift_timer_ = h.shift_time;
  shift_hold_ = h.shift_time + 0.3f;  // let the engine settle in the new gear first
}

void CarPhysicsController::steerWheels(float dt) {
  const CarHandling& h = tuning_;
  // The limit falls in a straight line with speed: by default 75 km/h is half way to 150, giving
  // 34 - 25 x 0.5 = 21.5 degrees.
  const float fall = std::clamp(speedKmh() / h.steer_speed_kmh, 0.0f, 1.0f);
  steer_limit_ = h.steer_max_deg + (h.steer_high_speed_deg - h.steer_max_deg) * fall;
  const float target = std::clamp(finiteOr0(steer), -1.0f, 1.0f) * steer_limit_;
  const float step = h.steer_rate_deg * dt;
  steer_angle_ += std::clamp(target - steer_angle_, -step, step);
  // As the car gains speed the limit can drop below the angle already held; this pulls the wheels
  // in at once rather than at the steering rate.
  steer_angle_ = std::clamp(steer_angle_, -steer_limit_, steer_limit_);
  // Ackermann: both front wheels aim round the same centre on the rear axle
  // line, so the inner one turns more.
  const float a = glm::radians(std::abs(steer_angle_));
  // The radius is measured at the middle of the car. At 20 degrees with a 2.6 m wheelbase it is
  // 7.14 m; a 1.6 m track makes 6.34 m inside and 7.94 m outside, so the wheels turn about 22.3
  // and 18.1 degrees. Near zero the tangent would send the radius to infinity, hence the
  // threshold.
  const float radius = a > 1e-4f ? wheelbase_ / std::tan(a) : 0.0f;
  for (Wheel& w : wheels_) {
    WheelCollider* c = w.collider.get();
    if (!c) continue;
    if (!w.front || a <= 1e-4f) {
      c->steer_angle = 0.0f;
      continue;
    }
    const bool inner = (steer_angle_ > 0) != w.left;  // turning right: the right wheel is inside
    // The floor stops a very tight turn from giving a zero or negative radius, which would turn
    // the inner wheel the wrong way.
    const float r = std::max(radius + (inner ? -0.5f : 0.5f) * track_, 0.1f);
    c->steer_angle = std::copysign(glm::degrees(std::atan(wheelbase_ / r)), steer_angle_);
  }
}

void CarPhysicsController::driveWheels(float drive_input, float brake_input) {
  const CarHandling& h = tuning_;
  const float ratio = gear_ > 0 ? h.gear_ratios[size_t(gear_ - 1)] : h.reverse_ratio;
  shaft_rpm_ = std::abs(drivenWheelRpm()) * ratio * h.final_drive;
  float engine_rpm = std::max(shaft_rpm_, h.idle_rpm);
  // While the clutch slips the throttle sets the engine speed: from rest, half throttle gives 900
  // + 0.5 x 1900 = 1850 rpm, so the torque curve is read there instead of at idle.
  if ((gear_ == 1 || gear_ == -1) && shaft_rpm_ < h.launch_rpm)
    engine_rpm = std::max(engine_rpm, h.idle_rpm + drive_input * (h.launch_rpm - h.idle_rpm));
  engine_torque_ = drive_input * h.engineTorque(engine_rpm);
  if (shaft_rpm_ >= h.redline_rpm || shift_timer_ > 0) engine_torque_ = 0.0f;
  const float dt = time().fixedDeltaTime;
  // rpm_ only smooths the reading; torque and shifting use the unsmoothed speeds. A 0.02 s step
  // closes 24% of the gap, and the cap at 1 prevents overshoot on long steps.
  rpm_ += (engine_rpm - rpm_) * std::min(1.0f, dt * kRpmFollowRate);

  // Torque at the driven wheels, shared between the axles.
  const float total = engine_torque_ * ratio * h.final_drive * h.efficiency * (gear_ < 0 ? -1.0f : 1.0f);
  const float front_total = h.drive == DriveLayout::AllWheels ? total * h.front_share
                            : h.drive == DriveLayout::FrontWheels ? total : 0.0f;
  const float axle_total[2] = {total - front_total, front_total};  // rear, front

  // What each tyre can push before it slips, from last step's load.
  auto gripCap = [](const WheelCollider& c) {
    WheelHit hit;
    // A wheel in the air has no cap, so an open differential gives its partner nothing either.
    if (!c.getGroundHit(hit)) return 0.0f;
    return std::max(0.0f, c.forward_friction) * hit.force * std::max(c.radius, 1e-3f);
  };
  for (const AxlePair& pair : pairs_) {
    Wheel* a = pair.left >= 0 ? &wheels_[size_t(pair.left)] : nullptr;
    Wheel* b = pair.right >= 0 ? &wheels_[size_t(pair.right)] : nullptr;
    if (a && !a->collider) a = nullptr;
    if (b && !b->collider) b = nullptr;
    const int axle = pair.front ? 1 : 0;
    const float share = axle_total[axle] / float(std::max(pairs_on_axle_[axle], 1));
    float ta = 0, tb = 0;
    // Only a complete driven pair goes through the differential; a lone wheel receives the pair's
    // whole share.
    if (a && b && a->driven && b->driven) {
      std::tie(ta, tb) = splitAxleTorque(share, gripCap(*a->collider.get()), gripCap(*b->collider.get()),
                                         h.limited_slip, h.lsd_bias, h.lsd_preload);
    } else {
      if (a && a->driven) ta = share;
      if (b && b->driven) tb = share;
    }
    for (auto [w, t] : {std::pair{a, ta}, std::pair{b, tb}}) {
      if (!w) continue;
      WheelCollider& c = *w->collider.get();
      // Applied after the split, so torque cut from one wheel is not handed to the other. The same
      // setting governs the anti-lock limit further down.
      if (h.traction_control < 1.0f) {
        const float cap = h.traction_control * gripCap(c);
        t = std::clamp(t, -cap, cap);
      }
      c.motor_torque = w->driven ? t : 0.0f;
    }
  }

  // Brakes by axle, the handbrake on the rear.
  for (Wheel& w : wheels_) {
    WheelCollider* c = w.collider.get();
    if (!c) continue;
    // With the defaults and two wheels per axle, full pedal asks 5000 x 0.65 / 2 = 1625 N*m of
    // each front wheel and 875 of each rear one.
    const float axle_share = w.front ? h.brake_front_bias / float(std::max(wheels_on_axle_[1], 1))
                                     : (1.0f - h.brake_front_bias) / float(std::max(wheels_on_axle_[0], 1));
    float torque = brake_input * h.brake_torque * axle_share;
    // Anti-lock: the foot brake, like the drive, stays within the tyre's grip.
    if (h.traction_control < 1.0f) torque = std::min(torque, h.traction_control * gripCap(*c));
    // Added after the anti-lock limit, so the handbrake can still lock the wheels.
    if (handbrake && !w.front) torque += h.handbrake_torque;
    c->brake_torque = torque;
  }
}

void CarPhysicsController::pushBody() {
  RigidBody* rb = body_.get();
  const CarHandling& h = tuning_;
  const Vec3 up = object().up();
  const Vec3 v = rb->velocity();
  // Anti-roll bars: the more compressed side of an axle is held up and the
  // other pulled down by the bar's stiffness x the difference.
  for (const AxlePair& pair : pairs_) {
    const float stiffness = pair.front ? h.anti_roll_front : h.anti_roll_rear;
    if (stiffness <= 0 || pair.left < 0 || pair.right < 0) continue;
    WheelCollider* l = wheels_[size_t(pair.left)].collider.get();
    WheelCollider* r = wheels_[size_t(pair.right)].collider.get();
    if (!l || !r || !l->isGrounded() || !r->isGrounded()) continue;
    // Each compression is scaled by its travel before subtracting: 0.6 against 0.5 over 0.22 m is
    // 0.022 m, or 198 N at the default front stiffness. The two forces are equal and opposite, so
    // they resist roll without lifting the car.
    const float difference = (l->compression() * l->suspension_distance) - (r->compression() * r->suspension_distance);
    const float force = difference * stiffness;
    if (std::abs(force) < 1e-3f) continue;
    rb->addForceAtPosition(up * force, l->object().transformPoint(l->center.get()));
    rb->addForceAtPosition(up * -force, r->object().transformPoint(r->center.get()));
  }
  const float v2 = forward_speed_ * forward_speed_;
  bool grounded = false;
  for (const Wheel& w : wheels_) grounded = grounded || (w.collider && w.collider->isGrounded());
  if (grounded && h.downforce > 0) rb->addForce(-up * (h.downforce * v2));
  // Velocity times speed gives a force that grows with the square and points against the motion,
  // 378 N at 30 m/s by default. Unlike downforce and rolling resistance, it also acts in the air.
  if (h.drag > 0 && speed_ > 0.01f) rb->addForce(-v * (h.drag * speed_));
  if (grounded && h.rolling_resistance > 0 && std::abs(forward_speed_) > 0.05f) {
    // The clamp acts as a sign above 1 m/s and fades the force linearly below it, so it does not
    // flip back and forth around rest.
    const float roll = h.rolling_resistance * rb->mass * kGravity * std::clamp(forward_speed_, -1.0f, 1.0f);
    rb->addForce(-object().forward() * roll);
  }
}

void CarPhysicsController::fixedUpdate() {
  if (!set_up_) setUp();
  RigidBody* rb = body_.get();
  if (!rb || wheels_.empty()) return;
  const float dt = time().fixedDeltaTime;
  const Vec3 v = rb->velocity();
  speed_ = glm::length(v);
  forward_speed_ = glm::dot(v, object().forward());
  throttle = std::clamp(finiteOr0(throttle), 0.0f, 1.0f);
  brake = std::clamp(finiteOr0(brake), 0.0f, 1.0f);

  shift_timer_ = std::max(0.0f, shift_timer_ - dt);
  shift_hold_ = std::max(0.0f, shift_hold_ - dt);
  // The gear is settled before the pedals are read, so a change to reverse swaps them within the
  // same step.
  chooseGear();
  // In reverse the pedals swap: the brake drives backwards, the throttle brakes.
  const float drive_input = gear_ < 0 ? brake : throttle;
  const float brake_input = gear_ < 0 ? throttle : brake;
  steerWheels(dt);
  driveWheels(drive_input, brake_input);
  // A car left standing costs nothing and stays asleep.
  const bool idle = speed_ < 0.05f && drive_input <= 0.0f && rb->isSleeping();
  if (!idle) pushBody();
}

void CarPhysicsController::update() {
  // The visible wheels follow the simulated ones.
  for (const Wheel& w : wheels_) {
    WheelCollider* c = w.collider.get();
    Object* visual = w.visual.get();
    if (!c || !visual) continue;
    Vec3 p;
    Quat q;
    c->getWorldPose(p, q);
    visual->setPositionAndRotation(p, q);
  }
}

}  // namespace engine::kits

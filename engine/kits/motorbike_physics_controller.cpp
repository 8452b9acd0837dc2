#include "engine/kits/motorbike_physics_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/data_reader.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/message.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/physics.h"

namespace engine::kits {

ENGINE_REGISTER(MotorbikePhysicsController) {
  t.field("tuning_file", &MotorbikePhysicsController::tuning_file);
  t.field("tuning_section", &MotorbikePhysicsController::tuning_section);
  t.field("front_wheel", &MotorbikePhysicsController::front_wheel);
  t.field("rear_wheel", &MotorbikePhysicsController::rear_wheel);
  t.field("front_wheel_visual", &MotorbikePhysicsController::front_wheel_visual);
  t.field("rear_wheel_visual", &MotorbikePhysicsController::rear_wheel_visual);
  t.field("rider", &MotorbikePhysicsController::rider);
  t.field("throttle", &MotorbikePhysicsController::throttle);
  t.field("brake", &MotorbikePhysicsController::brake);
  t.field("rear_brake", &MotorbikePhysicsController::rear_brake);
  t.field("steer_input", &MotorbikePhysicsController::steer_input);
  t.field("tilt", &MotorbikePhysicsController::tilt);
  t.field("control", &MotorbikePhysicsController::control);
  t.field("sensibility", &MotorbikePhysicsController::sensibility);
}

namespace {

constexpr float kGravity = 9.81f;  // m/s^2, the lean formula's g
constexpr float kAirDensity = 1.2f;  // kg/m^3
constexpr float kRpmPerRadPerSecond = 60.0f / (2.0f * 3.14159265f);

float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float clampSigned(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// A [rpm, N*m] pair list, rising rpm.
bool readCurve(FieldReader section, std::vector<Vec2>& curve, LoadContext& ctx) {
  if (!section.has("torque_curve")) return true;
  std::vector<Vec2> got;
  if (!readField(section, "torque_curve", got, ctx)) return false;
  ctx.field = "torque_curve";
  if (got.size() < 2 || got.size() > 32) return ctx.fail("expected 2..32 [rpm, N*m] points");
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].x < 0 || got[i].x > 30000 || got[i].y < 0 || got[i].y > 5000)
      return ctx.fail("point " + std::to_string(i) + ": expected rpm 0..30000 and torque 0..5000");
    if (i > 0 && got[i].x <= got[i - 1].x) return ctx.fail("expected rising rpm");
  }
  ctx.field.clear();
  curve = std::move(got);
  return true;
}

}  // namespace

bool readMotorbikeTuning(FieldReader s, MotorbikeTuning& out, LoadContext& ctx) {
  if (!s.isObject()) return ctx.fail(std::string("expected an object, got ") + s.kindName());
  MotorbikeTuning t = out;
  struct Number {
    const char* key;
    float MotorbikeTuning::*field;
    Range range;
  };
  static const Number kNumbers[] = {
      {"idle_rpm", &MotorbikeTuning::idle_rpm, {300, 5000}},
      {"redline_rpm", &MotorbikeTuning::redline_rpm, {2000, 30000}},
      {"final_drive", &MotorbikeTuning::final_drive, {0.5, 50}},
      {"drivetrain_efficiency", &MotorbikeTuning::drivetrain_efficiency, {0.1, 1}},
      {"shift_up_rpm", &MotorbikeTuning::shift_up_rpm, {1000, 30000}},
      {"shift_down_rpm", &MotorbikeTuning::shift_down_rpm, {500, 30000}},
      {"shift_time", &MotorbikeTuning::shift_time, {0, 2}},
      {"launch_rpm", &MotorbikeTuning::launch_rpm, {500, 30000}},
      {"engine_brake_torque", &MotorbikeTuning::engine_brake_torque, {0, 1000}},
      {"front_brake_torque", &MotorbikeTuning::front_brake_torque, {0, 20000}},
      {"rear_brake_torque", &MotorbikeTuning::rear_brake_torque, {0, 20000}},
      {"reverse_speed", &MotorbikeTuning::reverse_speed, {0, 10}},
      {"reverse_torque", &MotorbikeTuning::reverse_torque, {0, 5000}},
      {"steer_max_deg", &MotorbikeTuning::steer_max_deg, {1, 60}},
      {"steer_min_deg", &MotorbikeTuning::steer_min_deg, {0.1, 60}},
      {"steer_fade_speed", &MotorbikeTuning::steer_fade_speed, {1, 200}},
      {"steer_step_buttons", &MotorbikeTuning::steer_step_buttons, {0.001, 2}},
      {"steer_step_tilt", &MotorbikeTuning::steer_step_tilt, {0.001, 2}},
      {"tilt_gain", &MotorbikeTuning::tilt_gain, {0, 20}},
      {"max_lean_deg", &MotorbikeTuning::max_lean_deg, {0, 60}},
      {"lean_response", &MotorbikeTuning::lean_response, {0.1, 100}},
      {"max_lean_rate_deg", &MotorbikeTuning::max_lean_rate_deg, {1, 1000}},
      {"balance_limit", &MotorbikeTuning::balance_limit, {0, 1000}},
      {"crash_lean_deg", &MotorbikeTuning::crash_lean_deg, {10, 90}},
      {"wheelie_limit_deg", &MotorbikeTuning::wheelie_limit_deg, {0, 80}},
      {"stoppie_limit_deg", &MotorbikeTuning::stoppie_limit_deg, {0, 80}},
      {"steer_front_load", &MotorbikeTuning::steer_front_load, {0, 0.9}},
      {"crash_impulse", &MotorbikeTuning::crash_impulse, {1, 1e6}},
      {"rider_throw_up", &MotorbikeTuning::rider_throw_up, {0, 20}},
      {"rider_mass", &MotorbikeTuning::rider_mass, {0, 500}},
      {"center_of_mass_height", &MotorbikeTuning::center_of_mass_height, {0.1, 3}},
      {"drag_area", &MotorbikeTuning::drag_area, {0, 10}},
      {"rolling_resistance", &MotorbikeTuning::rolling_resistance, {0, 1}},
      {"spring", &MotorbikeTuning::spring, {100, 1e6}},
      {"damper", &MotorbikeTuning::damper, {0, 1e5}},
      {"suspension_distance", &MotorbikeTuning::suspension_distance, {0.01, 2}},
      {"tyre_grip", &MotorbikeTuning::tyre_grip, {0.05, 5}},
      {"tyre_traction", &MotorbikeTuning::tyre_traction, {0.05, 5}},
  };
  // Every member must be one we know: a misspelt key would silently keep a default.
  for (auto it = s.json().begin(); it != s.json().end(); ++it) {
    const std::string& key = it.key();
    const bool known = key == "torque_curve" || key == "gear_ratios" ||
                       std::any_of(std::begin(kNumbers), std::end(kNumbers),
                                   [&](const Number& n) { return key == n.key; });
    if (!known) {
      ctx.field = key;
      return ctx.fail("unknown tuning value");
    }
  }
  for (const Number& n : kNumbers)
    if (!readField(s, n.key, t.*n.field, ctx, n.range)) return false;
  if (!readCurve(s, t.torque_curve, ctx)) return false;
  if (s.has("gear_ratios")) {
    std::vector<float> ratios;
    if (!readField(s, "gear_ratios", ratios, ctx)) return false;
    ctx.field = "gear_ratios";
    if (ratios.empty() || ratios.size() > 10) return ctx.fail("expected 1..10 gears");
    for (size_t i = 0; i < ratios.size(); ++i) {
      if (!(ratios[i] > 0.05f && ratios[i] < 20.0f))
        return ctx.fail("gear " + std::to_string(i + 1) + ": expected a ratio in 0.05..20");
      if (i > 0 && ratios[i] >= ratios[i - 1]) return ctx.fail("expected falling ratios, first gear first");
    }
    ctx.field.clear();
    t.gear_ratios = std::move(ratios);
  }
  // Values that only make sense together.
  if (!(t.idle_rpm < t.shift_down_rpm && t.shift_down_rpm < t.shift_up_rpm &&
        t.shift_up_rpm <= t.redline_rpm)) {
    ctx.field = "shift_up_rpm";
    return ctx.fail("expected idle_rpm < shift_down_rpm < shift_up_rpm <= redline_rpm");
  }
  if (t.steer_min_deg > t.steer_max_deg) {
    ctx.field = "steer_min_deg";
    return ctx.fail("expected at most steer_max_deg");
  }
  if (t.max_lean_deg >= t.crash_lean_deg) {
    ctx.field = "max_lean_deg";
    return ctx.fail("expected less than crash_lean_deg");
  }
  out = std::move(t);
  return true;
}

bool loadMotorbikeTuning(FileSystem& fs, const std::string& path, std::string_view section,
                         MotorbikeTuning& out, std::string& error) {
  nlohmann::json doc;
  if (!readJsonFile(fs, path, doc, error)) return false;
  LoadContext ctx;
  ctx.file = path;
  ctx.object_path = std::string(section);
  const FieldReader root(doc);
  if (!root.isObject() || !root.has(section)) {
    ctx.fail("no such tuning section");
    error = ctx.error;
    return false;
  }
  if (!readMotorbikeTuning(root[section], out, ctx)) {
    error = ctx.error;
    return false;
  }
  return true;
}

float engineTorque(const MotorbikeTuning& t, float rpm) {
  const auto& c = t.torque_curve;
  if (c.empty()) return 0.0f;
  if (rpm <= c.front().x) return c.front().y;
  for (size_t i = 1; i < c.size(); ++i) {
    if (rpm <= c[i].x) {
      const float f = (rpm - c[i - 1].x) / (c[i].x - c[i - 1].x);
      return c[i - 1].y + (c[i].y - c[i - 1].y) * f;
    }
  }
  return c.back().y;
}

// ---- the controller ---------------------------------------------------------

RigidBody* MotorbikePhysicsController::body() const { return body_.get(); }

MotorbikeRider* MotorbikePhysicsController::riderComponent() const {
  Object* o = rider.get();
  return o ? o->getComponent<MotorbikeRider>() : nullptr;
}

bool MotorbikePhysicsController::takeCrashEvent() {
  if (crash_events_ == 0) return false;
  --crash_events_;
  return true;
}

void MotorbikePhysicsController::onCreate() {
  if (tuning_file.empty()) return;
  const WorldOptions& options = world().options();
  FileSystem& fs = options.file_system ? *options.file_system : FileSystem::real();
  std::string error;
  if (!loadMotorbikeTuning(fs, (options.assets_dir / tuning_file).string(), tuning_section, tuning, error))
    Log::error(error + " (" + object().path() + ": MotorbikePhysicsController keeps its defaults)");
}

bool MotorbikePhysicsController::resolve() {
  if (!body_) body_ = Handle<RigidBody>(object().getComponent<RigidBody>());
  Object* f = front_wheel.get();
  Object* r = rear_wheel.get();
  front_ = f ? f->getComponent<WheelCollider>() : nullptr;
  rear_ = r ? r->getComponent<WheelCollider>() : nullptr;
  if (front_ && rear_)
    wheelbase_ = std::max(0.3f, std::abs(object().inverseTransformPoint(f->position()).z -
                                          object().inverseTransformPoint(r->position()).z));
  return body_ && front_ && rear_;
}

void MotorbikePhysicsController::onStart() {
  if (!resolve()) {
    Log::error(object().path() + ": MotorbikePhysicsController needs a RigidBody and the objects of its "
               "two WheelColliders in front_wheel and rear_wheel");
    return;
  }
  for (WheelCollider* w : {front_, rear_}) {
    w->spring = tuning.spring;
    w->damper = tuning.damper;
    w->sideways_friction = tuning.tyre_grip;
    w->forward_friction = tuning.tyre_traction;
  }
}

void MotorbikePhysicsController::checkImpact(const Collision& c) {
  if (!crashed_ && c.impulse >= tuning.crash_impulse) crash(c.impulse);
}

void MotorbikePhysicsController::crash(float impulse) {
  if (crashed_) return;
  crashed_ = true;
  ++crash_events_;
  if (front_) front_->motor_torque = front_->steer_angle = 0.0f;
  if (rear_) rear_->motor_torque = 0.0f;
  if (RigidBody* b = body_.get()) {
    // A nudge the way it leans (right when upright), so a bike balanced on
    // its wheels still falls once nothing holds it.
    const float side = lean_deg_ < 0.0f ? -1.0f : 1.0f;
    b->addTorque(object().forward() * (-0.8f * side), ForceMode::VelocityChange);
  }
  if (MotorbikeRider* r = riderComponent()) r->crashed = true;
  object().sendMessage("MotorbikeCrashed", MessageArg(impulse), MessageMode::Optional);
}

void MotorbikePhysicsController::recover() {
  RigidBody* b = body_.get();
  if (b) {
    Vec3 flat = object().forward();
    flat.y = 0.0f;
    if (glm::length(flat) < 1e-3f) flat = kForward;
    flat = glm::normalize(flat);
    const Quat upright = glm::angleAxis(std::atan2(flat.x, flat.z), kUp);  // heading only
    b->movePosition(object().position() + kUp * 0.3f);
    b->moveRotation(upright);
    b->setVelocity(Vec3(0.0f));
    b->setAngularVelocity(Vec3(0.0f));
  }
  crashed_ = false;
  steer_ = 0.0f;
  gear_ = 0;
  if (MotorbikeRider* r = riderComponent()) r->reseat();
}

void MotorbikePhysicsController::steerStep(float dt) {
  (void)dt;  // the steps are per physics step, whatever its length
  const bool tilting = control == 1;
  const float target = clampSigned(tilting ? tuning.tilt_gain * tilt * sensibility : steer_input);
  const float step = tilting ? tuning.steer_step_tilt : tuning.steer_step_buttons;
  steer_ += std::clamp(target - steer_, -step, step);
  // The limit falls with speed, and never asks for more lean than max_lean:
  // a turn of radius r = L / tan(angle) at speed v needs tan(lean) = v^2 / (g r).
  const float v = std::abs(speed_);
  float limit = glm::mix(tuning.steer_max_deg, tuning.steer_min_deg,
                         std::clamp(v / tuning.steer_fade_speed, 0.0f, 1.0f));
  if (v > 1.0f) {
    const float lean_cap = std::atan(std::tan(glm::radians(tuning.max_lean_deg)) * kGravity * wheelbase_ / (v * v));
    limit = std::min(limit, glm::degrees(lean_cap));
  }
  steer_angle_ = steer_ * limit;
  front_->steer_angle = steer_angle_;
}

void MotorbikePhysicsController::driveStep(float dt, float wheel_rpm) {
  const MotorbikeTuning& t = tuning;
  const float gas = clamp01(throttle);
  const float brk = clamp01(brake);
  const float rear_brk = std::max(brk, clamp01(rear_brake));
  const int gears = int(t.gear_ratios.size());

  // Backing up: braking from a standstill with the throttle closed.
  const bool backing = t.reverse_speed > 0 && brk > 0.1f && gas < 0.05f && speed_ < 0.3f;
  if (backing) {
    gear_ = -1;
    rpm_ += (t.idle_rpm + 1500.0f * brk - rpm_) * std::min(1.0f, dt * 10.0f);
    front_->brake_torque = 0.0f;
    rear_->brake_torque = 0.0f;
    front_->motor_torque = 0.0f;
    rear_->motor_torque = speed_ > -t.reverse_speed ? -t.reverse_torque * brk : 0.0f;
    return;
  }
  if (gear_ < 0) gear_ = 0;

  auto ratioOf = [&](int g) { return t.gear_ratios[size_t(g)] * t.final_drive; };
  const float wheel = std::max(0.0f, wheel_rpm);
  shift_timer_ = std::max(0.0f, shift_timer_ - dt);
  if (shift_timer_ <= 0.0f) {
    if (wheel * ratioOf(gear_) > t.shift_up_rpm && gear_ < gears - 1) {
      ++gear_;
      shift_timer_ = t.shift_time;
    } else if (wheel * ratioOf(gear_) < t.shift_down_rpm && gear_ > 0) {
      --gear_;
      shift_timer_ = t.shift_time;
    }
  }
  const float ratio = ratioOf(gear_);
  const float from_wheel = wheel * ratio;
  // In first gear the clutch slips, so the engine can rev up to launch_rpm
  // with the bike still slow.
  float target_rpm = std::max(from_wheel, t.idle_rpm);
  if (gear_ == 0) target_rpm = std::max(target_rpm, t.idle_rpm + gas * (t.launch_rpm - t.idle_rpm));
  // Smoothed for the sound: a gear change falls over a few steps, not in one.
  rpm_ += (target_rpm - rpm_) * std::min(1.0f, dt * 20.0f);
  rpm_ = std::min(rpm_, t.redline_rpm);

  float drive = 0.0f;  // N*m at the rear wheel
  if (shift_timer_ <= 0.0f && from_wheel < t.redline_rpm)
    drive = gas * engineTorque(t, std::max(rpm_, from_wheel)) * ratio * t.drivetrain_efficiency;
  // Wheelie control: with the front wheel up, the drive fades over the last
  // 6 degrees before the limit (with both wheels down the pitch is only the
  // suspension squatting, and the drive stays).
  if (!front_->isGrounded() && rear_->isGrounded())
    drive *= std::clamp((t.wheelie_limit_deg - pitch_deg_) / 6.0f, 0.0f, 1.0f);
  drive = std::min(drive, steeringDriveLimit());
  rear_->motor_torque = drive;
  front_->motor_torque = 0.0f;

  float engine_brake = gas < 0.05f && speed_ > 1.0f ? t.engine_brake_torque * ratio : 0.0f;
  front_->brake_torque = t.front_brake_torque * brk;
  // Stoppie control: with the rear wheel up, the front brake eases over the
  // last 4 degrees before the limit.
  if (!rear_->isGrounded() && front_->isGrounded())
    front_->brake_torque *= std::clamp((t.stoppie_limit_deg + pitch_deg_) / 4.0f, 0.0f, 1.0f);
  rear_->brake_torque = t.rear_brake_torque * rear_brk + engine_brake;
  // Parked: the brakes hold it where it stands.
  if (gas < 0.05f && brk < 0.05f && std::abs(speed_) < 0.4f) {
    front_->brake_torque = std::max(front_->brake_torque, 300.0f);
    rear_->brake_torque = std::max(rear_->brake_torque, 300.0f);
  }
}

float MotorbikePhysicsController::steeringDriveLimit() const {
  // The share of the front's standing load kept, growing with the steering
  // over its first quarter (a straight run may still wheelie).
  const float keep = tuning.steer_front_load * std::clamp(std::abs(steer_) / 0.25f, 0.0f, 1.0f);
  if (keep <= 0.0f) return std::numeric_limits<float>::infinity();
  WheelHit hit;
  if (!rear_->getGroundHit(hit)) return std::numeric_limits<float>::infinity();
  // A drive force F at the rear contact moves F h / L of the weight off the
  // front (h the centre of mass over the contact, L the wheelbase); the
  // front stands under W a / L (a from the rear contact to the centre of
  // mass along the heading). Keeping `keep` of it: F <= (1 - keep) W a / h.
  const RigidBody& b = *body_.get();
  const Vec3 com = b.worldCenterOfMass() - hit.point;
  Vec3 flat = object().forward();
  flat.y = 0.0f;
  if (glm::length(flat) < 1e-3f) return std::numeric_limits<float>::infinity();
  flat = glm::normalize(flat);
  const float a = std::max(0.0f, glm::dot(com, flat));
  const float h = std::max(0.1f, com.y);
  const float weight = b.mass * kGravity;
  const float limit = (1.0f - keep) * weight * a / h * rear_->radius;
  // The static sum misses the pitch the suspension and the lean add: the
  // front wheel's own load, as it stands, takes the drive down further when
  // it falls under the share kept (to nothing with the wheel in the air, so
  // the nose comes down and the tyre bites).
  const float wanted = keep * weight * a / std::max(0.3f, wheelbase_);
  WheelHit front;
  const float load = front_->getGroundHit(front) ? front.force : 0.0f;
  return limit * std::clamp(load / std::max(1.0f, wanted), 0.0f, 1.0f);
}

void MotorbikePhysicsController::balanceStep(float dt) {
  RigidBody& b = *body_.get();
  const MotorbikeTuning& t = tuning;
  Object& o = object();
  const Vec3 up_world = kUp;
  const Vec3 f = o.forward();
  Vec3 flat = f - up_world * glm::dot(f, up_world);
  if (glm::length(flat) < 1e-3f) return;  // nose straight up or down: nothing to balance
  flat = glm::normalize(flat);
  const Vec3 side = glm::normalize(glm::cross(up_world, flat));  // the heading's right
  const Vec3 w = b.angularVelocity();

  // Where the bike pivots: the ground under its wheels (rotating about the
  // contact line leaves the tyres nothing to fight), its centre in the air.
  Vec3 pivot = b.worldCenterOfMass();
  int grounded = 0;
  Vec3 contacts(0.0f), rear_contact(0.0f);
  WheelHit hit;
  Vec3 front_contact(0.0f);
  const bool front_down = front_->getGroundHit(hit);
  if (front_down) contacts += hit.point, front_contact = hit.point, ++grounded;
  const bool rear_down = rear_->getGroundHit(hit);
  if (rear_down) contacts += hit.point, rear_contact = hit.point, ++grounded;
  // The ground hits are from the last step, before the body moved on.
  const Vec3 moved = b.velocity() * dt;
  front_contact += moved;
  rear_contact += moved;
  if (grounded > 0) pivot = contacts / float(grounded) + moved;
  auto turnAbout = [&](const Vec3& dw, const Vec3& about) {
    b.addTorque(dw, ForceMode::VelocityChange);
    b.addForce(glm::cross(dw, b.worldCenterOfMass() - about), ForceMode::VelocityChange);
  };

  // Lean: tan(lean) = v * yaw rate / g is the lean the turn the bike is
  // making needs (v^2 / (g r) with r = v / yaw rate).
  const float yaw_rate = glm::dot(w, up_world);  // rad/s, + turning right
  float target = grounded > 0 ? std::atan(speed_ * yaw_rate / kGravity) : 0.0f;
  target *= std::clamp(std::abs(speed_) - 0.5f, 0.0f, 1.0f);  // upright at walking pace
  const float max_lean = glm::radians(t.max_lean_deg);
  target = std::clamp(target, -max_lean, max_lean);
  target_lean_deg_ = glm::degrees(target);
  const float lean = glm::radians(lean_deg_);
  const float lean_rate = -glm::dot(w, f);  // rad/s, + rolling right
  const float max_rate = glm::radians(t.max_lean_rate_deg);
  const float wanted_rate = std::clamp((target - lean) * t.lean_response, -max_rate, max_rate);
  const float max_change = t.balance_limit * dt;
  const float change = std::clamp(wanted_rate - lean_rate, -max_change, max_change);
  if (std::abs(change) > 1e-4f || std::abs(target - lean) > 1e-4f) turnAbout(f * -change, pivot);

  // Wheelie: past the limit the nose-up spin is taken away (about the rear
  // contact), and the nose is brought back to the limit.
  const float limit = glm::radians(t.wheelie_limit_deg);
  const float pitch = glm::radians(pitch_deg_);
  const float nose_up_rate = -glm::dot(w, side);
  if (pitch > limit - glm::radians(3.0f) && !front_->isGrounded()) {
    const float allowed = (limit - pitch) * 6.0f;
    if (nose_up_rate > allowed)
      turnAbout(side * (nose_up_rate - allowed), rear_down ? rear_contact : b.worldCenterOfMass());
  }
  // Stoppie: the same for the nose going down about the front contact.
  const float stoppie = glm::radians(t.stoppie_limit_deg);
  if (-pitch > stoppie - glm::radians(3.0f) && !rear_down && front_down) {
    const float allowed = (stoppie + pitch) * 6.0f;  // nose-down rate still allowed
    if (-nose_up_rate > allowed) turnAbout(side * (nose_up_rate + allowed), front_contact);
  }
}

void MotorbikePhysicsController::fixedUpdate() {
  if (!front_ || !rear_ || !body_) {
    if (!resolve()) return;
  }
  RigidBody& b = *body_.get();
  if (!b.inPhysicsWorld()) return;
  const float dt = time().deltaTime;
  if (!(dt > 0.0f)) return;
  Object& o = object();
  const Vec3 v = b.velocity();
  speed_ = glm::dot(v, o.forward());
  const Vec3 f = o.forward();
  Vec3 flat = f - kUp * glm::dot(f, kUp);
  const float flat_len = glm::length(flat);
  if (flat_len > 1e-3f) {
    flat /= flat_len;
    const Vec3 side = glm::cross(kUp, flat);
    const Vec3 up = o.up();
    lean_deg_ = glm::degrees(std::atan2(glm::dot(up, side), glm::dot(up, kUp)));
  }
  pitch_deg_ = glm::degrees(std::asin(std::clamp(glm::dot(f, kUp), -1.0f, 1.0f)));

  if (!crashed_) {
    if (MotorbikeRider* r = riderComponent(); r && r->crashed) crash(0.0f);
    else if (std::abs(lean_deg_) > tuning.crash_lean_deg) crash(0.0f);
  }
  if (crashed_) {
    // Sliding out: no drive, no steering, the brakes half on.
    front_->motor_torque = rear_->motor_torque = 0.0f;
    front_->steer_angle = 0.0f;
    front_->brake_torque = 0.3f * tuning.front_brake_torque;
    rear_->brake_torque = 0.3f * tuning.rear_brake_torque;
    rpm_ += (tuning.idle_rpm - rpm_) * std::min(1.0f, dt * 4.0f);
    return;
  }

  steerStep(dt);
  // The gearbox reads the road speed, not the rear wheel's own spin: a
  // wheel that leaves the ground for a step spins up freely and would
  // otherwise shift the box up and down.
  driveStep(dt, std::max(0.0f, speed_) / std::max(0.05f, rear_->radius) * kRpmPerRadPerSecond);
  balanceStep(dt);

  // Air drag and rolling resistance against the motion.
  const float s = glm::length(v);
  if (s > 0.05f) {
    float resist = 0.5f * kAirDensity * tuning.drag_area * s * s;
    if (front_->isGrounded() || rear_->isGrounded())
      resist += tuning.rolling_resistance * b.mass * kGravity * std::min(1.0f, s);
    b.addForce(-v / s * resist);
  }
}

void MotorbikePhysicsController::placeVisual(WheelCollider* w, Object* visual) {
  if (!w || !visual) return;
  Vec3 p;
  Quat q;
  w->getWorldPose(p, q);
  visual->setPositionAndRotation(p, q);
}

void MotorbikePhysicsController::update() {
  placeVisual(front_, front_wheel_visual.get());
  placeVisual(rear_, rear_wheel_visual.get());
}

}  // namespace engine::kits

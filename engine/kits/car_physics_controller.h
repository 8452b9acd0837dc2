#pragma once
// The car physics controller: drives a rigid body on four (or more)
// WheelColliders like a car with an automatic gearbox.
//
// Each physics step, before the wheels are simulated:
//   engine    engine speed from the driven wheels through the gear and final
//             drive (held at least at idle, and at up to launch_rpm while the
//             clutch slips in first or reverse); torque from the torque curve
//             x throttle, none above the redline or while a gear changes;
//   gearbox   shifts up above shift_up_rpm, down below shift_down_rpm, each
//             change taking shift_time without drive;
//   diff      the axle torque split between left and right wheels
//             (splitAxleTorque), all-wheel drive sending front_share forward;
//             traction control holds each tyre below its forward grip;
//   brakes    brake x brake_torque shared front/rear by brake_front_bias, the
//             handbrake on the rear wheels (strong enough to lock them);
//   steering  the front wheels turn towards steer x the speed-sensitive limit
//             at steer_rate_deg per second, the inner wheel more (Ackermann);
//   body      anti-roll bars per axle, downforce and drag growing with the
//             speed squared, rolling resistance; the centre of mass lowered
//             to com_height.
// Tyre grip is the wheel colliders' friction (grip_front / grip_rear).
//
// Reverse: holding the brake with the car standing (under 0.5 m/s) selects
// reverse; the brake then drives backwards and the throttle brakes. The
// throttle at a standstill selects first again.
//
// Inputs are plain fields, written by whatever drives the car (the on-screen
// controls, tilt, a script, a test) and kept until changed. Outputs are read
// at any time (the rev counter, engine sounds).
//
// Wheels: addWheel() (the DrivableCar builder does it), or, when none were
// added, every WheelCollider below the object at the first step, each with
// the visible wheel named after it without "WheelCollider_" ("Wheel_FL" for
// "WheelCollider_FL") when the car's root has one. Wheels ahead of the middle
// of the wheelbase steer; the handling's layout says which are driven.
//
// Scene data: {"type": "CarPhysicsController", "handling": "car_taxi"}
// (an entry of assets/vehicles/handling.json; see car_handling.h).
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/kits/car_handling.h"

namespace engine {
class RigidBody;
class WheelCollider;
}  // namespace engine

namespace engine::kits {

// How a differential shares `total` N*m between two wheels that can each
// take up to `cap_a` / `cap_b` N*m before their tyre slips (grip x load x
// radius). Open: both get the same torque, no more than the weaker wheel can
// take (a wheel in the air leaves the other without drive). Limited slip:
// the gripping wheel takes up to bias x the other's torque plus preload.
std::pair<float, float> splitAxleTorque(float total, float cap_a, float cap_b, bool limited_slip,
                                        float bias, float preload);

class CarPhysicsController : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  std::string handling;  // entry of handling.json; "" keeps what setHandling gave (or the defaults)

  // --- inputs -------------------------------------------------------------
  float throttle = 0.0f;   // 0..1
  float brake = 0.0f;      // 0..1
  float steer = 0.0f;      // share of the steering limit, + right; clamped to -1..1
  bool handbrake = false;  // locks the rear wheels

  // --- outputs ------------------------------------------------------------
  float rpm() const { return rpm_; }                // engine speed, smoothed for gauges and sound
  int gear() const { return gear_; }                // 1.. forward, -1 reverse
  int gearCount() const { return int(tuning_.gear_ratios.size()); }
  bool reversing() const { return gear_ < 0; }
  bool shifting() const { return shift_timer_ > 0; }
  float speedKmh() const { return speed_ * 3.6f; }  // km/h, whichever way it rolls
  float forwardSpeed() const { return forward_speed_; }  // m/s along the car, - backwards
  float steerAngle() const { return steer_angle_; }      // degrees of the front wheels, + right
  float steerLimit() const { return steer_limit_; }      // degrees allowed at this speed
  float engineTorque() const { return engine_torque_; }  // N*m the engine gives now
  float redlineRpm() const { return tuning_.redline_rpm; }

  // --- set-up -------------------------------------------------------------
  // Takes a tuning; applies it to the body and wheels now or at the first step.
  void setHandling(const CarHandling& h);
  const CarHandling& tuning() const { return tuning_; }
  // A wheel and the object drawn for it (may be null).
  void addWheel(WheelCollider* wheel, Object* visual);
  size_t wheelCount() const { return wheels_.size(); }
  RigidBody* body() const;

  void onStart() override;
  void fixedUpdate() override;
  void update() override;

 private:
  struct Wheel {
    Handle<WheelCollider> collider;
    Handle<Object> visual;
    bool front = false, left = false, driven = false;
    float x = 0, z = 0;  // m, mount in the car's local space
  };
  // Wheels of an axle in left-right pairs (a lone wheel has -1 beside it).
  struct AxlePair {
    int left = -1, right = -1;
    bool front = false;
  };
  void setUp();
  void findWheels();
  void applyTuning();
  void chooseGear();
  void steerWheels(float dt);
  void driveWheels(float drive_input, float brake_input);
  void pushBody();
  float drivenWheelRpm() const;

  CarHandling tuning_;
  std::vector<Wheel> wheels_;
  std::vector<AxlePair> pairs_;
  int pairs_on_axle_[2] = {0, 0};  // rear, front
  int wheels_on_axle_[2] = {0, 0};
  Handle<RigidBody> body_;
  bool set_up_ = false;
  bool tuned_ = false;
  float wheelbase_ = 2.6f, track_ = 1.6f;  // m
  float rear_z_ = -1.3f, front_z_ = 1.3f;  // m

  int gear_ = 1;
  float rpm_ = 0.0f;
  float shaft_rpm_ = 0.0f;       // engine speed the wheels impose through the gear
  float engine_torque_ = 0.0f;
  float shift_timer_ = 0.0f;     // s of the gear change left
  float shift_hold_ = 0.0f;      // s before another automatic change
  float speed_ = 0.0f, forward_speed_ = 0.0f;
  float steer_angle_ = 0.0f, steer_limit_ = 0.0f;
};

}  // namespace engine::kits

#pragma once
// The motorbike physics controller: a rigid body on two ray-cast wheels
// (engine/physics/wheel_collider.h) with an engine, a gearbox, two brakes and
// arcade steering.
//
//   - Steering has no counter-steer: the front wheel turns the way the
//     player steers, by at most a limit that falls with speed (and that keeps
//     the lean a turn needs under max_lean_deg). The steering value walks
//     towards its target by at most one step per physics step: 0.07 from the
//     buttons, 0.4 from the tilt (tilt target = 1.8 x sideways acceleration
//     in g x sensibility, clamped to -1..1).
//   - The body leans into a turn by the angle that balances it:
//     tan(lean) = v^2 / (g r), with r = wheelbase / tan(steer angle). A
//     stabilising roll control drives the body to that lean (upright when
//     standing or riding straight), so the bike never falls over by itself;
//     its strength is bounded (balance_limit), so a hard blow tips it over.
//   - A wheelie is held under wheelie_limit_deg: the drive fades as the nose
//     nears the limit and the nose-up spin is taken away past it. A stoppie
//     (rear wheel up under the front brake) is held under stoppie_limit_deg
//     the same way, by easing the front brake. While the rider steers, the
//     drive stays under the torque that would lift the front wheel at all
//     (steer_front_load), so a turn at full throttle keeps its front tyre.
//   - A crash (a contact impulse above crash_impulse N*s, a lean past
//     crash_lean_deg, or the rider's `crashed` flag set from outside) switches
//     the stabilisation, the drive and the steering off: the bike falls over,
//     the rider is thrown off through the ragdoll with the bike's velocity,
//     crashed() turns true, one crash event is queued for takeCrashEvent(),
//     and the named message "MotorbikeCrashed" (optional receiver) goes to
//     the bike's object. recover() stands it up again.
//
// Inputs are fields the game's controls write every frame (throttle, brake,
// rear_brake, steer_input or tilt with control); the physics step reads them.
// Results (speed, rpm, gear, lean) are for the dashboard, the sound and the
// rider's animation. Units: m, s, kg, N*m, degrees where a name says _deg.
//
// Tuning is data: the section `tuning_section` of the JSON file
// `tuning_file` under the assets folder (assets/vehicles/motorbike.json),
// read at creation through the checked readers. A bad file writes one error
// line naming file, section and field, and the defaults below are kept.
//
// Object tree (buildMotorbike makes it from the motorbike VehicleSpec):
//   <root>  RigidBody, MotorbikePhysicsController
//     Body, Wheel_F, Wheel_R, Headlight, Brakelight   (the look, vehicles.h)
//     vehicle_collider                                 BoxCollider, layer kMotorbikeLayer
//     WheelCollider_F, WheelCollider_R                  WheelCollider
//     Rider                                            (optional) MotorbikeRider, Animator, Ragdoll
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
class FileSystem;
class FieldReader;
class LoadContext;
class RigidBody;
class WheelCollider;
class World;
struct VehicleSpec;
struct PersonLookData;
}  // namespace engine

namespace engine::kits {

class MotorbikeRider;

// The bike's own colliders live on this layer and the thrown rider's limbs on
// kMotorbikeRiderLayer; the pair does not collide, so a rider who goes limp
// in the saddle is not shot out of the bike's box.
inline constexpr int kMotorbikeLayer = 21;
inline constexpr int kMotorbikeRiderLayer = 22;

struct MotorbikeTuning {
  // --- engine and gearbox ---
  float idle_rpm = 1400.0f;
  float redline_rpm = 11500.0f;     // the limiter cuts the drive above it
  // Engine torque (N*m) by engine speed (rpm), rising rpm, linear between.
  std::vector<Vec2> torque_curve = {{1000, 45}, {4000, 72}, {8500, 98}, {11500, 84}};
  std::vector<float> gear_ratios = {2.75f, 2.0f, 1.6f, 1.35f, 1.17f, 1.05f};  // first..top
  float final_drive = 6.8f;         // sprockets and primary drive together
  float drivetrain_efficiency = 0.9f;
  float shift_up_rpm = 10500.0f;
  float shift_down_rpm = 5200.0f;
  float shift_time = 0.12f;         // s without drive while a gear goes in
  float launch_rpm = 6500.0f;       // the clutch slips up to this from a standstill
  float engine_brake_torque = 35.0f;  // N*m at the engine, throttle closed
  // --- brakes (N*m at brake 1) ---
  float front_brake_torque = 1100.0f;
  float rear_brake_torque = 650.0f;
  float reverse_speed = 2.0f;       // m/s backwards when braking from a standstill (0: none)
  float reverse_torque = 180.0f;    // N*m at the rear wheel
  // --- steering ---
  float steer_max_deg = 32.0f;      // at walking pace
  float steer_min_deg = 3.5f;       // at steer_fade_speed and above
  float steer_fade_speed = 30.0f;   // m/s
  float steer_step_buttons = 0.07f; // steering value per physics step, buttons
  float steer_step_tilt = 0.4f;     // the same, tilt
  float tilt_gain = 1.8f;           // steering target per g of sideways tilt
  // --- lean and balance ---
  float max_lean_deg = 45.0f;
  float lean_response = 8.0f;       // 1/s: lean error corrected per second
  float max_lean_rate_deg = 150.0f; // deg/s the lean may change
  float balance_limit = 25.0f;      // rad/s^2: the most roll acceleration the balance gives
  float crash_lean_deg = 70.0f;     // a lean past this is a fall
  float wheelie_limit_deg = 14.0f;  // nose up, front wheel in the air
  float stoppie_limit_deg = 6.0f;   // nose down, rear wheel in the air (hard front braking)
  // While steering, the drive is held under the torque that would lift the
  // front wheel, leaving it this share of its standing load (0..0.9): a
  // front tyre in the air cannot turn the bike, so full throttle and full
  // steering together turn about as tightly as part throttle does.
  float steer_front_load = 0.4f;
  // --- crash ---
  float crash_impulse = 1400.0f;    // N*s of one contact (about 17 km/h into a wall)
  float rider_throw_up = 1.5f;      // m/s upward given to the thrown rider
  // --- body, wheels, air ---
  float rider_mass = 75.0f;         // kg added to the VehicleSpec's mass
  float center_of_mass_height = 0.6f;  // m above the ground, bike and rider
  float drag_area = 0.5f;           // m^2, drag coefficient x frontal area
  float rolling_resistance = 0.015f;   // x weight
  float spring = 22000.0f;          // N/m per wheel
  float damper = 2200.0f;           // N*s/m per wheel
  float suspension_distance = 0.18f;   // m of travel
  float tyre_grip = 1.35f;          // sideways friction x load
  float tyre_traction = 1.25f;      // forward friction x load
};

// Reads a tuning section (an object); members absent keep their value.
// False with ctx.error naming the field on bad data (then `out` is untouched).
bool readMotorbikeTuning(FieldReader section, MotorbikeTuning& out, LoadContext& ctx);
// Reads section `section` of a JSON file; false with `error` as one line.
bool loadMotorbikeTuning(FileSystem& fs, const std::string& path, std::string_view section,
                         MotorbikeTuning& out, std::string& error);

// Engine torque (N*m) at an engine speed, from the tuning's curve (flat past
// its ends).
float engineTorque(const MotorbikeTuning& t, float rpm);

class MotorbikePhysicsController : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  std::string tuning_file = "vehicles/motorbike.json";  // under the assets folder; "" keeps `tuning`
  std::string tuning_section = "motorbike";
  ObjectRef front_wheel;         // object with the front WheelCollider
  ObjectRef rear_wheel;          // object with the rear WheelCollider
  ObjectRef front_wheel_visual;  // the visible wheels, placed from the colliders
  ObjectRef rear_wheel_visual;
  ObjectRef rider;               // object with MotorbikeRider (optional)

  // --- inputs (the controls write them every frame) -------------------------
  float throttle = 0.0f;    // 0..1
  float brake = 0.0f;       // 0..1, both brakes; from a standstill it backs up
  float rear_brake = 0.0f;  // 0..1, the rear alone
  float steer_input = 0.0f; // -1..1, + right: the buttons' steering target
  float tilt = 0.0f;        // g, the device's sideways acceleration (+ right)
  int control = 0;          // 0 buttons (steer_input), 1 tilt
  float sensibility = 1.0f; // steering sensitivity of the tilt

  MotorbikeTuning tuning;

  // --- results ------------------------------------------------------------
  float speed() const { return speed_; }       // m/s along the bike's heading, + forward
  float rpm() const { return rpm_; }           // engine
  int gear() const { return gear_ + 1; }       // 1..gears, 0 while backing up
  float steer() const { return steer_; }       // -1..1, the value the wheel follows
  float steerAngle() const { return steer_angle_; }  // degrees at the front wheel
  float lean() const { return lean_deg_; }     // degrees, + leaning right
  float targetLean() const { return target_lean_deg_; }
  float pitch() const { return pitch_deg_; }   // degrees, + nose up
  float wheelbase() const { return wheelbase_; }  // m
  bool crashed() const { return crashed_; }
  // True once for each crash since the last call.
  bool takeCrashEvent();
  RigidBody* body() const;
  MotorbikeRider* riderComponent() const;

  // Crashes now (as an impact of `impulse` N*s would); nothing when crashed.
  void crash(float impulse = 0.0f);
  // Stands the bike upright where it lies, still, and seats the rider again.
  void recover();

  void onCreate() override;
  void onStart() override;
  void fixedUpdate() override;
  void update() override;
  void onCollisionEnter(const Collision& c) override { checkImpact(c); }
  void onCollisionStay(const Collision& c) override { checkImpact(c); }

 private:
  bool resolve();
  void checkImpact(const Collision& c);
  void steerStep(float dt);
  void driveStep(float dt, float wheel_rpm);
  void balanceStep(float dt);
  float steeringDriveLimit() const;  // N*m at the rear wheel
  void placeVisual(WheelCollider* w, Object* visual);

  WheelCollider* front_ = nullptr;
  WheelCollider* rear_ = nullptr;
  Handle<RigidBody> body_;
  float wheelbase_ = 1.5f;
  float speed_ = 0.0f;
  float rpm_ = 0.0f;
  int gear_ = 0;          // index into gear_ratios; -1 backing up
  float shift_timer_ = 0.0f;
  float steer_ = 0.0f;
  float steer_angle_ = 0.0f;
  float lean_deg_ = 0.0f;
  float target_lean_deg_ = 0.0f;
  float pitch_deg_ = 0.0f;
  bool crashed_ = false;
  int crash_events_ = 0;
};

// Puts a motorbike in the scene from its VehicleSpec (vehicles.h): the look,
// the body collider, the two wheel colliders and the rigid body, with the
// controller tuned by `tuning` (its tuning_file cleared: the caller's tuning
// is the one used). With `rider_look` it also seats a rider (MotorbikeRider
// with the "moto_rider" animation and a ragdoll). Returns the root, named
// `name` (the VehicleSpec's name when empty), standing on its wheels at the origin
// of `parent`.
Object* buildMotorbike(World& world, const VehicleSpec& spec, const MotorbikeTuning& tuning,
                       const PersonLookData* rider_look = nullptr, Object* parent = nullptr,
                       std::string name = {});
// The same parts put under an existing object `root` (which should have no
// other parts yet); a RigidBody already on it is used and set up as the
// bike's. Returns its controller.
MotorbikePhysicsController* buildMotorbikeParts(World& world, Object& root, const VehicleSpec& spec,
                                                const MotorbikeTuning& tuning,
                                                const PersonLookData* rider_look = nullptr);

}  // namespace engine::kits

#pragma once
// Tuning of a car for CarPhysicsController: engine, gearbox, differential,
// brakes, steering, suspension, body and tyres. One entry per vehicle in
// assets/vehicles/handling.json, keyed by the vehicle's name ("car_sports"):
//
//   {"vehicles": {
//      "car_sports": {"torque_curve": [[1000, 260], [5500, 420], [7200, 330]],
//                     "gear_ratios": [3.2, 2.1, 1.5, 1.16, 0.94, 0.78], ...},
//      ...}}
//
// Every member is optional (absent keeps the default below); every number
// must be finite and inside the range the reader gives it, and an unknown
// key is an error too (a misspelt tuning value would otherwise be ignored).
// A bad file is refused whole with one error line naming the file, the
// vehicle and the field; the cars then drive on the built-in defaults.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class World;
class FileSystem;
}  // namespace engine

namespace engine::kits {

enum class DriveLayout { RearWheels, FrontWheels, AllWheels };

struct CarHandling {
  // --- engine ---------------------------------------------------------------
  // Torque at full throttle against engine speed: [rpm, N*m] points in
  // rising rpm order, straight lines between them, flat beyond the ends.
  std::vector<Vec2> torque_curve{{1000, 190}, {3500, 260}, {5000, 270}, {6500, 220}};
  float idle_rpm = 900.0f;      // rpm
  float redline_rpm = 6800.0f;  // rpm: the limiter cuts the drive above it
  float launch_rpm = 2800.0f;   // rpm the engine holds at full throttle while the clutch slips

  // --- gearbox (automatic) ----------------------------------------------------
  std::vector<float> gear_ratios{3.3f, 2.1f, 1.5f, 1.15f, 0.92f, 0.78f};  // 1st gear first
  float reverse_ratio = 3.2f;
  float final_drive = 3.9f;
  float shift_up_rpm = 6300.0f;    // rpm
  float shift_down_rpm = 2600.0f;  // rpm
  float shift_time = 0.22f;        // s without drive while a gear changes
  float efficiency = 0.85f;        // share of the engine torque reaching the wheels

  // --- differential -----------------------------------------------------------
  DriveLayout drive = DriveLayout::RearWheels;
  float front_share = 0.4f;   // all-wheel drive: share of the torque sent to the front axle
  bool limited_slip = false;  // open when false: both wheels of an axle get the same torque
  float lsd_bias = 2.5f;      // limited slip: the gripping wheel takes up to this times the other's
  float lsd_preload = 150.0f; // N*m the gripping wheel takes even when the other spins freely
  float traction_control = 0.92f;  // share of a tyre's forward grip the drive may use (1 = off)

  // --- brakes -------------------------------------------------------------------
  float brake_torque = 5000.0f;       // N*m over the whole car at full pedal
  float brake_front_bias = 0.65f;     // share of it on the front axle
  float handbrake_torque = 3000.0f;   // N*m on each rear wheel

  // --- steering -------------------------------------------------------------------
  float steer_max_deg = 34.0f;         // degrees of the front wheels at walking speed
  float steer_high_speed_deg = 9.0f;   // degrees allowed at steer_speed_kmh and above
  float steer_speed_kmh = 150.0f;      // km/h where the limit reaches steer_high_speed_deg
  float steer_rate_deg = 160.0f;       // degrees per second the wheels turn towards the input

  // --- suspension -------------------------------------------------------------------
  float suspension_travel = 0.22f;      // m
  float suspension_frequency = 1.7f;    // Hz of a corner bouncing on its spring
  float suspension_damping = 0.45f;     // share of critical damping
  float anti_roll_front = 9000.0f;      // N per m of left-right compression difference
  float anti_roll_rear = 6000.0f;       // N per m

  // --- body -------------------------------------------------------------------------
  float mass = 0.0f;               // kg; 0 takes the vehicle's own
  float com_height = 0.45f;        // m above the ground: the centre of mass, kept low
  float com_forward = 0.0f;        // m ahead of the middle of the wheelbase
  float downforce = 0.3f;          // N per (m/s)^2 of forward speed, pressing the car down
  float drag = 0.42f;              // N per (m/s)^2: air resistance
  float rolling_resistance = 0.015f;  // share of the weight holding a rolling car back

  // --- tyres --------------------------------------------------------------------------
  float grip_front = 1.1f;  // friction x load, along and across
  float grip_rear = 1.1f;

  // Engine torque at full throttle at `rpm`, N*m.
  float engineTorque(float rpm) const;
};

struct CarHandlingTable {
  std::map<std::string, CarHandling, std::less<>> vehicles;
  // The entry of `name`, or null.
  const CarHandling* find(std::string_view name) const;
};

// Reads a handling file's text. False, with `error` naming the file, the
// vehicle and the field, when anything in it is malformed or out of range;
// `out` is then left as it was.
bool readCarHandling(std::string_view text, const std::string& file, CarHandlingTable& out,
                     std::string& error);

// The table of <assets>/vehicles/handling.json of this world, read once per
// assets folder (an unreadable or bad file logs its error once and gives an
// empty table: every car takes the defaults).
const CarHandlingTable& carHandling(const World& world);

}  // namespace engine::kits

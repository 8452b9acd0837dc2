#pragma once
// The motorbike as scene data, and its on-screen controls.
//
// DrivableMotorbike builds the motorbike (buildMotorbikeParts) on its own
// object when created:
//
//   <root>                  RigidBody, MotorbikePhysicsController (and DrivableMotorbike)
//     Body, Wheel_F, Wheel_R, Headlight, Brakelight, vehicle_collider,
//     WheelCollider_F, WheelCollider_R           (see motorbike_physics_controller.h)
//     Rider                 (scene data, optional) PersonModel, Animator "moto_rider",
//                           Ragdoll, MotorbikeRider: named by `rider`
//
//   {"type": "DrivableMotorbike", "rider": "Player_Vehicle_10/Rider"}
//
// MotorbikeControls, on the motorbike's control panel, drives the ridden bike:
// the bike whose rider is shown (activeInHierarchy); none while nobody rides.
// It looks for one while it has none, every frame the panel is active, and
// lets go when the rider is hidden or the panel closes (throttle off, rear
// brake on, so a bike left standing does not roll away).
//   - on-screen buttons (scene data, objects with a ui::Button): a finger
//     entering a button presses it, leaving releases it, so a thumb may
//     slide from brake to throttle;
//   - the touch buttons (`touch_controls`) show on a phone (and under
//     --mobile) only; the other buttons of the panel stay;
//   - desktop keys: W / Up throttle, S / Down brake, A / Left and D / Right
//     steer, Space rear brake, H the horn (it presses `horn_button`);
//     gamepad: right trigger throttle, left trigger brake, left stick
//     steering, Y the horn;
//   - the camera: the motorbike camera (the active object named
//     `camera_name`, with MotoCamera) is turned to the ridden bike, so after
//     getting off one bike and onto another it follows the new one;
//   - tilt: the device's sideways acceleration (TiltSteering) goes to the
//     bike every frame; the bike steers by it when the game's control scheme
//     is 1 (the game tells it through setMotorbikeSettingsHook, as it tells
//     the scheme's sensitivity). With the tilt scheme `steer_buttons`, the
//     object holding the two steering buttons, is hidden.
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/kits/tilt_steering.h"

namespace engine::kits {

class MotorbikePhysicsController;

class DrivableMotorbike : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  std::string model = "motorbike";  // a motorbike's name or showroom slot "vehicle_N"
  std::string tuning_file = "vehicles/motorbike.json";  // under the assets folder
  std::string tuning_section = "motorbike";
  ObjectRef rider;                  // the rider under the bike (MotorbikeRider); empty: none

  // Builds the bike once (fields set from scene data by then; from code, add
  // it to an inactive object, set the fields, activate). False with an error
  // line naming the object and the field when the model is no motorbike.
  bool build();
  MotorbikePhysicsController* controller() const;

  void onCreate() override;

 private:
  Handle<MotorbikePhysicsController> controller_;
  bool built_ = false;
};

// The game's steering settings as the motorbike controls need them.
struct MotorbikeControlSettings {
  int control = 0;           // 0 on-screen buttons, 1 tilt
  float sensibility = 1.0f;  // steering sensitivity of the tilt
};
using MotorbikeSettingsHook = std::function<MotorbikeControlSettings()>;
// Installed once by the game; without one: buttons, sensitivity 1.
void setMotorbikeSettingsHook(MotorbikeSettingsHook hook);
MotorbikeControlSettings motorbikeControlSettings();

class MotorbikeControls : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  ObjectRef throttle_button;  // objects with a ui::Button
  ObjectRef brake_button;
  ObjectRef left_button;
  ObjectRef right_button;
  ObjectRef steer_buttons;    // shown with the buttons scheme only (optional)
  ObjectRef touch_controls;   // the pedals and steering buttons: shown on a phone only (optional)
  ObjectRef horn_button;      // pressed by the horn key (optional)
  std::string camera_name = "Camera_Moto";  // the motorbike camera, found by name; "" none
  bool keyboard = true;       // desktop keys and gamepad
  float stick_dead_zone = 0.15f;  // of the gamepad's left stick, -1..1

  // --- run time -------------------------------------------------------------
  MotorbikePhysicsController* bound() const;
  float tilt() const { return tilt_.value(); }  // sideways g, + right

  void onStart() override;
  void onEnable() override { showTouchControls(); }
  void update() override;
  void onDisable() override;

 private:
  void listen(const ObjectRef& button, const char* field, bool MotorbikeControls::*held);
  MotorbikePhysicsController* findRidden() const;
  void aimCamera(MotorbikePhysicsController& bike);
  void showTouchControls();
  void pressHorn(bool down);
  void release();

  Handle<MotorbikePhysicsController> bike_;
  TiltSteering tilt_;
  bool throttle_held_ = false;
  bool brake_held_ = false;
  bool left_held_ = false;
  bool right_held_ = false;
  bool horn_down_ = false;
};

// True while the bike's rider is shown: someone rides it.
bool isRidden(const MotorbikePhysicsController& bike);

}  // namespace engine::kits

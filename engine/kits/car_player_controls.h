#pragma once
// The player's hands on the car physics controller: the behaviour of the
// car control panel that binds one car and drives it from the on-screen
// pedals and steering buttons, tilt, the keyboard and a gamepad, shows its
// rev counter and switches on the camera that watches it.
//
// Binding
//   SetNextCar (named message): the active object named `car_name`
//             ("Car_Driving") becomes the driven car; the car driven before
//             is released: pedals and steering to 0, handbrake on, so a car
//             left in the street does not roll away. Without such an object
//             (or one without a CarPhysicsController) nothing is bound and
//             an error line says so. The bound car stays bound until the
//             next SetNextCar, whether the panel is shown or not.
//
// The on-screen controls are one object, `driving_buttons`, renamed
// "Buttons_Driving" every frame so the mode switch finds it by name. The
// buttons below it, by object name, report a finger entering and leaving
// (a finger sliding onto a button presses it; several fingers count as one):
//   RightArrow / LeftArrow  steer (eased towards full lock, not a jump)
//   Accelerator / Brake     throttle / brake (Brake at a standstill reverses)
// Each needs a ui::Button (one is added when missing) on a raycast-target
// graphic. A button that is hidden or switched off while held is let go
// (the interface itself forgets such fingers without a leave event).
//
// Steering sent to the car, a share of its maximum steering angle (which
// the car limits again at speed):
//   scheme 0  the eased steering-button value, x sensibility
//   scheme 1  tilt_gain (1.8) x the sideways g of the tilt (tilt_steering.h),
//             x sensibility
// then clamped to -1..1: a 0.5 g tilt at sensibility 1 asks for 0.9 of the
// maximum, at sensibility 2 for 1.8, which is cut to the maximum. Keys and
// the gamepad stick add to either scheme (desktop play).
//
// Desktop: W / Up throttle, S / Down brake, A / Left and D / Right steer,
// Space handbrake, H horn; gamepad right trigger throttle, left trigger
// brake, left stick steer, X handbrake, Y horn. Read only while a car is
// bound and the panel is active (this behaviour runs only then). The touch
// buttons (`touch_controls`) are hidden unless the game plays as on a phone;
// the horn and the rev counter stay.
//
// The game hears the controls through CarControlHooks (engine code knows no
// game state): steering button changes, accelerator entered / left, brake
// held, the rpm each time the rev counter updates, and the chosen scheme and
// sensibility it reads back each frame.
//
// `camera` (an object with a Camera and a CarChaseCamera, outside any
// canvas rect) is active exactly while the panel is active and a car is
// bound; it is aimed at the bound car and cut to it on binding. `rev_counter`
// (a RevCounter, found below `driving_buttons` when unset) reads the bound
// car.
//
// Scene data:
//   {"type": "CarPlayerControls", "driving_buttons": "Buttons_Car/Buttons_Driving",
//    "touch_controls": "Buttons_Car/Buttons_Driving/Touch",
//    "horn": "Buttons_Car/Buttons_Driving/Button_Horn", "camera": "Camera_Car"}
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/rev_counter.h"
#include "engine/kits/tilt_steering.h"

namespace engine::ui {
class Button;
}

namespace engine::kits {

// What the game installs to hear the driving controls and to give them its
// settings. Any slot may be empty.
struct CarControlHooks {
  std::function<void(int)> steer_buttons;       // 1 RightArrow held, -1 LeftArrow held, 0 neither (or both)
  std::function<void()> accelerator_entered;    // a finger came onto Accelerator
  std::function<void()> accelerator_left;       // the last finger left it
  std::function<void(bool)> braking;            // Brake held / let go
  std::function<void(float)> rpm;               // rev counter updated: engine rpm of the bound car
  std::function<int()> control_scheme;          // 0 steering buttons, 1 tilt; empty: 0
  std::function<float()> sensibility;           // steering sensitivity; empty: 1
};

class CarPlayerControls : public Behaviour {
 public:
  static constexpr std::string_view kDrivingButtonsName = "Buttons_Driving";
  enum class Pedal : uint8_t { Right, Left, Accelerator, Brake, Count };
  static constexpr std::array<std::string_view, size_t(Pedal::Count)> kButtonNames = {
      "RightArrow", "LeftArrow", "Accelerator", "Brake"};

  // --- scene data ---------------------------------------------------------
  ObjectRef driving_buttons;          // on-screen controls (renamed "Buttons_Driving")
  ObjectRef camera;                   // Camera + CarChaseCamera watching the bound car
  ObjectRef touch_controls;           // shown on touch screens only (the desktop drives by keys)
  ObjectRef horn;                     // a button the H key and the gamepad's Y press too
  Handle<RevCounter> rev_counter;     // empty: the first one below driving_buttons
  std::string car_name = "Car_Driving";
  float steer_rate = 2.5f;            // 1/s: share of full lock per second towards a held direction
  float steer_return_rate = 5.0f;     // 1/s: share of full lock per second back to centre
  float tilt_gain = 1.8f;             // share of full lock per g of sideways tilt
  float stick_dead_zone = 0.12f;      // share of the gamepad stick's throw read as 0

  // --- the game's side (set once at start-up, process-wide) ----------------
  static void installHooks(CarControlHooks hooks);
  static const CarControlHooks& hooks();

  // --- messages -----------------------------------------------------------
  void SetNextCar();

  // --- state ----------------------------------------------------------------
  CarPhysicsController* car() const { return car_.get(); }
  bool held(Pedal p) const { return held_[size_t(p)]; }
  float buttonSteer() const { return button_steer_; }   // eased digital steering, -1..1
  float tiltSideways() const { return tilt_.value(); }  // g, + right
  float requestedSteer() const { return requested_steer_; }  // before the clamp to -1..1

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  struct HookedButton {
    Handle<ui::Button> button;
    Pedal pedal = Pedal::Right;
    bool held = false;  // a finger is on it
  };
  void hookButtons();
  void setButton(size_t index, bool down);
  void releaseAll();
  void report();  // tells the hooks what changed in held_
  void applyCamera();
  void drive(float dt);
  void showTouchControls();
  void pressHorn(bool down);
  static void release(CarPhysicsController& car);

  Handle<CarPhysicsController> car_;
  std::vector<HookedButton> buttons_;  // both control sets: a name may be there twice
  std::array<bool, size_t(Pedal::Count)> screen_{};  // held on screen
  std::array<bool, size_t(Pedal::Count)> keys_{};    // held by keys or the gamepad
  std::array<bool, size_t(Pedal::Count)> held_{};    // either, as last reported
  float button_steer_ = 0.0f;
  float requested_steer_ = 0.0f;
  bool horn_down_ = false;  // pressed by key or pad
  TiltSteering tilt_;
};

}  // namespace engine::kits

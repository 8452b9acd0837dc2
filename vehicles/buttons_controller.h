#pragma once
// Buttons_Controller: the player's mode (on foot, in a car, on the motorbike),
// on the city's object named "Buttons_Controller". It takes the enter and
// leave requests, switches the control panels and cameras in timed
// sequences, and keeps the mode flags in its shared state:
//
//   mode             driving_car  driving_moto  panels shown                    cameras shown
//   on foot          false        false         buttons_on_foot                 camera_on_foot
//   getting in 0.8 s false        false         buttons_car, buttons_driving    none
//   in a car         true         false         buttons_car, buttons_driving    none
//   getting out 0.65 s true       false         buttons_car, buttons_driving    none
//   on the motorbike false        true          buttons_moto                    camera_moto
//
// Requests: enter_car / exit_car on this behaviour (set by Button_EnterExit),
// enter_moto / exit_moto in the shared state. Entering a car sends
// "SetNextCar" (receiver required) to buttons_car, whose car controls then
// drive the car named "Car_Driving".
//
// Sound behaviour beyond the letter of the mode switch:
//  - the driving controls found by name 0.4 s after creation (and after
//    getting out) replace buttons_driving only when found: the look-up sees
//    active objects only, and the scene-data panel has just been hidden, so
//    an empty answer must not lose it;
//  - the car button is hidden while riding the motorbike, the motorbike
//    button while in a car (from the press that gets in until the getting
//    out ends);
//  - Enter_Car / Exit_Car with no car recorded (or one gone since) do nothing.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/shared_field.h"

class Buttons_Controller : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef buttons_on_foot;    // the on-foot control panel
  engine::ObjectRef buttons_car;        // the car panel; its car controls receive "SetNextCar"
  engine::ObjectRef buttons_moto;       // the motorbike panel
  engine::ObjectRef camera_on_foot;     // the third-person camera rig
  engine::ObjectRef camera_moto;        // the motorbike's camera
  engine::ObjectRef buttons_driving;    // the car's on-screen driving controls; refreshed by name
  engine::ObjectRef button_enter_car;   // enter/exit button for cars
  engine::ObjectRef button_enter_moto;  // enter/exit button for the motorbike ("Button_Enter_Moto")

  // --- one-shot requests (cleared when acted on) ---
  bool enter_car = false;
  bool exit_car = false;

  // --- shared state ---
  ENGINE_SHARED(Buttons_Controller, bool, driving_car, false);                  // the player sits in a car
  ENGINE_SHARED(Buttons_Controller, bool, driving_moto, false);                 // the player rides a motorbike
  ENGINE_SHARED(Buttons_Controller, engine::ObjectRef, car_player_is_driving);  // car whose entry volume the player last walked into
  ENGINE_SHARED(Buttons_Controller, bool, player_on_spot, false);               // the player stands in a car's entry volume
  ENGINE_SHARED(Buttons_Controller, bool, enter_moto, false);                   // one-shot request to mount the motorbike
  ENGINE_SHARED(Buttons_Controller, bool, exit_moto, false);                    // one-shot request to leave the motorbike

  static constexpr float kDrivingLookupDelay = 0.4f;  // s after creation
  static constexpr float kEnterCarTime = 0.8f;        // s from the press to driving_car
  static constexpr float kExitCarTime = 0.65f;        // s from the press to the on-foot controls

  void onCreate() override;
  void update() override;

  // The timed sequences, named after what they do.
  engine::Sequence Buttons_Driving_Adjust();
  engine::Sequence Enter_Car();
  engine::Sequence Exit_Car();
  engine::Sequence Enter_Moto();
  engine::Sequence Exit_Moto();

  // The player is in a car or getting in or out (hides the motorbike button).
  bool inCar() const { return driving_car || car_mode_; }

 private:
  // Looks up the active object named "Buttons_Driving" and hides it; an empty
  // answer keeps the reference held.
  void refreshButtonsDriving();
  void sendSetNextCar();

  bool car_mode_ = false;  // from an accepted Enter_Car to the end of Exit_Car
  bool reported_no_car_panel_ = false;
};

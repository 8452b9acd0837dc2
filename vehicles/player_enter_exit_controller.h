#pragma once
// Getting into and out of a car the player may take (the player's own car,
// the full traffic cars).
//
// Player_EnterExit_Controller sits on a child of the car (not its top
// object), the one whose direct child is the car's entry volume
// (Enter_Trigger_Car). The walking character is not driven into the seat: it
// is deactivated and hung under this object's parent, and three driver
// models play the getting in, the seated driver and the getting out, while
// the driver's door swings open and shut.
//
//   Enter_Car (0.8 s, or 1.4 s pulling a traffic driver out):
//     hide and hang the character; show player_enter; open the door; after
//     0.6 s (1.2 s with a driver to pull out, screaming) show player_driving
//     and close the door 0.2 s later
//   Exit_Car (0.6 s): show player_exit, open the door; then put the
//     character back, upright, where it stood beside the car; close the door
//
// The requests enter_car / exit_car are one-shots set by Buttons_Controller's
// sequences and by Button_EnterExit. Nothing at all happens in the showroom
// ("Vehicle_Selection"), where the cars only stand on show.
#include <array>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/template.h"

namespace engine {
class AudioSource;
namespace anim {
class Animator;
}
}  // namespace engine

class Player_EnterExit_Controller : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef player;                     // the character "Player"; looked up when unset
  engine::ObjectRef player_enter;               // getting-in model (bool "driver_inside")
  engine::ObjectRef player_driving;             // seated driver ("turn_right", "turn_left")
  engine::ObjectRef player_exit;                // getting-out model
  bool driver_inside = false;                   // a traffic driver sits here until the first getting in
  engine::Handle<engine::anim::Animator> door_left;  // driver's door: "OpenClose" (true open), "driver_inside"
  engine::Handle<engine::AudioSource> audio_open, audio_close;
  engine::TemplateRef audio_scream_short_male;  // spawned at the car when its driver is pulled out

  // --- one-shot requests ---
  bool enter_car = false;
  bool exit_car = false;

  // --- run-time state ---
  std::string _scene;  // the scene active when this controller was created

  static constexpr float kDoorOpenTime = 0.6f;     // s from opening the door to the seated driver
  static constexpr float kPullOutTime = 1.2f;      // s the same, pulling a driver out
  static constexpr float kDoorCloseDelay = 0.2f;   // s from the seated driver to the door shut
  static constexpr float kExitTime = 0.6f;         // s of the getting-out model

  void onCreate() override;
  void onEnable() override;
  void update() override;

  engine::Sequence Enter_Car();
  engine::Sequence Exit_Car();

 private:
  void setDoor(const char* parameter, bool value);
  void play(const engine::Handle<engine::AudioSource>& source);
  // The three driver models and where each stands in the car.
  std::array<const engine::ObjectRef*, 3> models() const { return {&player_enter, &player_driving, &player_exit}; }
  // Shows a driver model from its place in the car.
  void show(const engine::ObjectRef& model);
  struct Pose {
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1, 0, 0, 0};
  };
  std::array<Pose, 3> rest_{};
  bool entering_ = false;  // Enter_Car runs, up to the seated driver
  bool exiting_ = false;   // Exit_Car runs
};

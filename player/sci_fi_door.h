#pragma once
// SciFiDoor: a sliding double door that opens for the character. Each leaf
// slides along its own right axis, the right leaf to +x and the left to -x,
// while the character is strictly closer than PlayerDistanceToOpen to the
// door's own position, and slides back otherwise.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class ThirdPersonController;

class SciFiDoor : public engine::Behaviour {
 public:
  // --- scene data -------------------------------------------------------------
  float PlayerDistanceToOpen = 5.0f;  // units from the door's own position
  float DoorMovementLenght = 2.0f;    // units each leaf slides
  float DoorSpeed = 8.0f;             // easing rate, 1/s
  engine::Handle<engine::Object> LeftDoor, RightDoor;

  // --- run-time state (set on creation) ---------------------------------------
  engine::Vec3 LeftDoorStart{0.0f}, RightDoorStart{0.0f};    // world
  engine::Vec3 LeftDoorOpened{0.0f}, RightDoorOpened{0.0f};  // world
  engine::Handle<ThirdPersonController> player;  // the first one in the scene

  void onCreate() override;
  void update() override;
};

#pragma once
// Vehicle spawners.
//
// Player_Vehicle_Creator puts the vehicle the player chose at the scene's
// "Vehicle_Creator" marker, named "Car_Idle", and replaces it whenever
// Player_Vehicle_Creator.vehicle_selected changes: the showroom swaps the
// shown vehicle at once, a city places the chosen one once, parked.
//
// Vehicle_Creator places one randomly chosen vehicle of its own list beside
// itself, 5 m to its right facing its way, or 5 m to its left turned round.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/template.h"
#include "engine/core/shared_field.h"

class Player_Vehicle_Creator : public engine::Behaviour {
 public:
  // --- scene data ---
  std::vector<engine::TemplateRef> vehicles;  // entry k-1 is the vehicle numbered k

  // --- shared state ---
  ENGINE_SHARED(Player_Vehicle_Creator, int, vehicle_selected, 1);    // 1-based position in the vehicle template list
  ENGINE_SHARED(Player_Vehicle_Creator, int, vehicle_active, 0);      // position shown or spawned; 0 none
  ENGINE_SHARED(Player_Vehicle_Creator, int, number_of_vehicles, 1);  // length of the vehicle template list

  void onStart() override;
  void update() override;

 private:
  bool reported_missing_marker_ = false;
};

class Vehicle_Creator : public engine::Behaviour {
 public:
  // --- scene data ---
  std::vector<engine::TemplateRef> vehicles;  // the candidates

  // --- run-time state ---
  engine::ObjectRef vehicles_clone;  // the vehicle this creator spawned
  int vehicles_direction = 1;        // 1: +5 m on local x; 2: -5 m, turned by 180 degrees

  static constexpr float kSideOffset = 5.0f;  // m along the creator's local x

  void onStart() override;
};

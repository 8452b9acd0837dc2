#pragma once
// VehicleNameLabel: the showroom's caption. Shows the name of the vehicle
// the showroom stands on (Player_Vehicle_Creator.vehicle_selected) and its
// place in the list ("3 / 10"), refreshed when the choice changes. Where
// the system language is Portuguese the name comes from `names_portuguese`.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

class VehicleNameLabel : public engine::Behaviour {
 public:
  // --- scene data ---
  engine::ObjectRef name_text;     // Text element for the vehicle's name
  engine::ObjectRef counter_text;  // Text element for "3 / 10"
  // Names in Portuguese by vehicle number (the first is vehicle 1); a vehicle
  // past the list keeps its English name.
  std::vector<std::string> names_portuguese;

  void update() override;

 private:
  int shown_vehicle_ = -1;
  int shown_count_ = -1;
};

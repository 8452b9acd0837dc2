#pragma once
// VehicleRig: builds the parts of a drivable Vehicle (on the same object)
// from a vehicle of the catalogue, so scene data only names the model: the
// visible body and wheels, a body collider, one wheel collider per wheel,
// the centre of mass, the rider's seat with hand and foot goals, the
// "VehicleArea" entry volume, and for a motorcycle its body pivot and lean
// node. It fills the Vehicle's references that scene data left empty;
// tuning stays the Vehicle's own scene data.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

class VehicleRig : public engine::Behaviour {
 public:
  std::string model = "car_sedan";  // a catalogue name (engine/render/content/vehicles.h)
  engine::Color paint{0, 0, 0, 0};  // alpha 0: the model's own colour

  static constexpr float kSuspension = 0.25f;  // units of wheel travel

  void onCreate() override;
};

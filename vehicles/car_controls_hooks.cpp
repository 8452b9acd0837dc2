// What the car driving controls tell the game, and the settings they read
// from it: the steering wheel in the cabin, the pops and bangs and the brake
// lights follow the pedals; the engine effects follow the rev counter; the
// chosen steering scheme and sensitivity come from the settings.
#include "engine/kits/car_player_controls.h"
#include "frontend/controller.h"
#include "vehicles/brakelights.h"
#include "vehicles/pops_and_bangs.h"
#include "vehicles/steering_wheel.h"

namespace {

[[maybe_unused]] const bool kInstalled = [] {
  engine::kits::CarControlHooks h;
  h.steer_buttons = [](int steer) { SteeringWheel::steer = steer; };
  // One-shots: the effects clear them when they act.
  h.accelerator_entered = [] { PopsAndBangs::acceleration_start = true; };
  h.accelerator_left = [] { PopsAndBangs::acceleration_stop = true; };
  h.braking = [](bool held) { Brakelights::braking = held; };
  h.rpm = [](float rpm) { PopsAndBangs::car_rpm = rpm; };
  h.control_scheme = [] { return Controller::control; };
  h.sensibility = [] { return Controller::sensibility; };
  engine::kits::CarPlayerControls::installHooks(std::move(h));
  return true;
}();

}  // namespace

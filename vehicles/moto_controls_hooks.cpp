// The motorbike controls of the kit steer by the game's settings: the
// control scheme and the tilt sensitivity chosen in the settings panel.
#include "engine/kits/drivable_motorbike.h"
#include "frontend/controller.h"

namespace {
[[maybe_unused]] const bool installed = [] {
  engine::kits::setMotorbikeSettingsHook([] {
    return engine::kits::MotorbikeControlSettings{Controller::control, Controller::sensibility};
  });
  return true;
}();
}  // namespace

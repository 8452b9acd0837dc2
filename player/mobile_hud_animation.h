#pragma once
// MobileHUDAnimation: press feedback of the on-screen buttons and the
// virtual joystick: pressed ones brighten and grow, released ones fade back.
// It runs on unscaled time, so the feedback works in slow motion and pause.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/kits/virtual_controls.h"
#include "engine/ui/image.h"
#include "player/button_virtual.h"

class MobileHUDAnimation : public engine::Behaviour {
 public:
  // --- scene data ---
  float SimulationSpeed = 3.0f;  // fraction of the way per second
  engine::Color NormalColor{1.0f, 1.0f, 1.0f, 0.5f};
  engine::Color PressedColor{1.0f, 1.0f, 1.0f, 1.0f};
  float NormalScale = 1.0f;
  float PressedScale = 1.15f;
  engine::Handle<engine::kits::VirtualJoystick> Joystick;
  engine::Handle<engine::ui::Image> RunButtonRight;  // when set, released buttons shrink back
  std::vector<engine::Handle<ButtonVirtual>> MobileButtons;  // all in the children when empty

  void onCreate() override;
  void update() override;

 private:
  void animate(engine::Object& o, engine::ui::Image* image, bool pressed, bool return_scale, float r);
  std::vector<engine::Handle<engine::ui::Image>> images_;  // one per button, may be empty
  engine::Handle<engine::ui::Image> joystick_image_;
};

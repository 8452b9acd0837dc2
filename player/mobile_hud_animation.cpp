/*
 * Eases the colour and scale of the on-screen buttons and the joystick towards a pressed or a
 * released look. Creation caches the images, and update() then passes each control that exists
 * through one shared easing step. Buttons and images are matched by index, so MobileButtons must
 * keep its length and order after creation.
 */
#include "player/mobile_hud_animation.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

ENGINE_REGISTER(MobileHUDAnimation) {
  t.field("SimulationSpeed", &MobileHUDAnimation::SimulationSpeed);
  t.field("NormalColor", &MobileHUDAnimation::NormalColor);
  t.field("PressedColor", &MobileHUDAnimation::PressedColor);
  t.field("NormalScale", &MobileHUDAnimation::NormalScale);
  t.field("PressedScale", &MobileHUDAnimation::PressedScale);
  t.field("Joystick", &MobileHUDAnimation::Joystick);
  t.field("RunButtonRight", &MobileHUDAnimation::RunButtonRight);
  t.field("MobileButtons", &MobileHUDAnimation::MobileButtons);
}

namespace {

engine::Color lerp(const engine::Color& a, const engine::Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void MobileHUDAnimation::onCreate() {
  if (MobileButtons.empty())
    for (ButtonVirtual* b : gameObject()->getComponentsInChildren<ButtonVirtual>(true))
      MobileButtons.emplace_back(b);
  // A missing button or image still gets an empty entry, which keeps images_[i] paired with
  // MobileButtons[i].
  for (const auto& b : MobileButtons) {
    ButtonVirtual* button = b.get();
    engine::ui::Image* image = button ? button->gameObject()->getComponent<engine::ui::Image>() : nullptr;
    images_.emplace_back(image);
  }
  if (engine::kits::VirtualJoystick* j = Joystick.get())
    joystick_image_ = engine::Handle<engine::ui::Image>(j->gameObject()->getComponent<engine::ui::Image>());
}

void MobileHUDAnimation::update() {
  // The clamp stops a long frame from overshooting: 3 per second gives 0.06 at 0.02 s, but 1 at
  // 0.5 s.
  const float r = std::clamp(SimulationSpeed * time().unscaledDeltaTime, 0.0f, 1.0f);
  const bool return_scale = bool(RunButtonRight.get());
  for (size_t i = 0; i < MobileButtons.size(); ++i) {
    ButtonVirtual* b = MobileButtons[i].get();
    if (b) animate(*b->gameObject(), images_[i].get(), b->IsPressedVisual, return_scale, r);
  }
  if (engine::kits::VirtualJoystick* j = Joystick.get())
    animate(*j->gameObject(), joystick_image_.get(), j->pressed(), true, r);
}

void MobileHUDAnimation::animate(engine::Object& o, engine::ui::Image* image, bool pressed, bool return_scale,
                                 float r) {
  if (image) image->color = lerp(image->color, pressed ? PressedColor : NormalColor, r);
  // Without RunButtonRight a released button keeps the scale it reached and only its colour
  // returns; the joystick passes true and shrinks back regardless.
  if (pressed || return_scale) {
    const float target = pressed ? PressedScale : NormalScale;
    o.setLocalScale(glm::mix(o.localScale(), engine::Vec3(target), r));
  }
}

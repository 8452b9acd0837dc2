/*
 * Turns a step button's press into a click request and a setValue call that adds a signed delta to
 * the slider's value.
 */
#include "frontend/slider_stepper.h"

#include "engine/core/registry.h"
#include "engine/ui/slider.h"
#include "frontend/sound_player.h"
#include "state/game_names.h"

ENGINE_REGISTER(SliderStepper) {
  t.field("slider", &SliderStepper::slider);
  t.method("Step", &SliderStepper::Step);
}

void SliderStepper::Step(float delta) {
  Sound_Player::audio = sound::kClick;
  if (engine::ui::Slider* s = slider.get()) s->setValue(s->value + delta);
}

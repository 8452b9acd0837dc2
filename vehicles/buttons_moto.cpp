#include "vehicles/buttons_moto.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(Buttons_Moto) {
  t.field("horn_object", &Buttons_Moto::horn_object);
  t.field("siren_object_01", &Buttons_Moto::siren_object_01);
  t.field("siren_object_02", &Buttons_Moto::siren_object_02);
  t.field("pause", &Buttons_Moto::pause);
  t.method("Horn", &Buttons_Moto::Horn);
  t.method("Siren", &Buttons_Moto::Siren);
  t.method("PauseGame", &Buttons_Moto::PauseGame);
}

namespace {
engine::AudioSource* sourceOf(const engine::ObjectRef& ref) {
  engine::Object* o = ref.get();
  return o ? o->getComponent<engine::AudioSource>() : nullptr;
}
void play(const engine::ObjectRef& ref, bool on) {
  if (engine::AudioSource* s = sourceOf(ref)) {
    if (on && !s->isPlaying()) s->play();
    if (!on) s->stop();
  }
}
}  // namespace

void Buttons_Moto::onStart() {
  horn = 0.0f;
  siren = 0.0f;
}

void Buttons_Moto::Horn(float value) {
  horn = value;
  if (value == 1.0f) {
    if (engine::AudioSource* s = sourceOf(horn_object)) s->play();
  } else if (value == 0.0f) {
    play(horn_object, false);
  }
}

void Buttons_Moto::Siren() {
  // The step is kept as a float for the shared state; a damaged value
  // (set by a script) counts as off.
  int step = std::isfinite(siren) ? int(std::lround(siren)) : 0;
  step = step + 1;
  if (step >= kSirenSteps || step < 0) step = 0;
  siren = float(step);
  applySiren();
}

void Buttons_Moto::applySiren() {
  const int step = int(siren);
  play(siren_object_01, step == 1);
  play(siren_object_02, step == 2);
}

void Buttons_Moto::PauseGame() {
  if (world().find(objname::kPause)) return;
  // The copy is named before the call returns, so a second press in the
  // same frame finds it.
  if (engine::Object* panel = world().instantiate(pause)) panel->setName(std::string(objname::kPause));
}

void Buttons_Moto::onDisable() {
  // The sources stop with the panel; the state says what is heard.
  horn = 0.0f;
  siren = 0.0f;
  play(horn_object, false);
  play(siren_object_01, false);
  play(siren_object_02, false);
}

/*
 * Turns a rigid body's speed into the pitch of an engine sound, once per update. Both behaviours
 * hand their own fields to followSpeed, which gets the pitch from engineSoundPitch and sets it
 * only when that succeeds.
 */
#include "vehicles/engine_sound_body.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"

ENGINE_REGISTER(EngineSound_Cars) {
  t.field("engineSound", &EngineSound_Cars::engineSound);
  t.field("engineRigidbody", &EngineSound_Cars::engineRigidbody);
  t.field("multiplier", &EngineSound_Cars::multiplier);
}

ENGINE_REGISTER(EngineSound_Moto) {
  t.field("engineSound", &EngineSound_Moto::engineSound);
  t.field("engineRigidbody", &EngineSound_Moto::engineRigidbody);
  t.field("multiplier", &EngineSound_Moto::multiplier);
}

bool engineSoundPitch(float speed, float multiplier, float& pitch) {
  // An infinite multiplier is refused too, as it would give pitch 0 at every speed.
  if (!(multiplier > 0.0f) || !std::isfinite(multiplier) || !std::isfinite(speed)) return false;
  // At 30 units/s and a multiplier of 20 the pitch is 1.5. A tiny multiplier can still overflow
  // the quotient to infinity, so the result is tested again; pitch is then already written, and
  // only a true return makes it usable.
  pitch = speed / multiplier;
  return std::isfinite(pitch);
}

namespace {
// One step of either behaviour: the pitch follows the body's speed.
void followSpeed(engine::Behaviour& self, engine::AudioSource* source, engine::RigidBody* body,
                 float multiplier, bool& warned) {
  if (!source || !body) return;
  float pitch = 0.0f;
  if (engineSoundPitch(body->speed(), multiplier, pitch)) {
    source->setPitch(pitch);
  } else if (!warned) {
    // This is the calling component's own flag, so the warning does not repeat every frame.
    warned = true;
    engine::Log::warning(self.typeName() + ": " + self.object().path() +
                         " field \"multiplier\" must be above 0 (units/s per unit of pitch); "
                         "the engine pitch is left as it is");
  }
}
}  // namespace

void EngineSound_Cars::onStart() {
  if (!engineSound.get())
    engineSound = engine::Handle<engine::AudioSource>(object().getComponent<engine::AudioSource>());
  if (!engineRigidbody.get())
    engineRigidbody = engine::Handle<engine::RigidBody>(object().getComponent<engine::RigidBody>());
}

void EngineSound_Cars::update() {
  followSpeed(*this, engineSound.get(), engineRigidbody.get(), multiplier, warned_);
}

void EngineSound_Moto::update() {
  followSpeed(*this, engineSound.get(), engineRigidbody.get(), multiplier, warned_);
}

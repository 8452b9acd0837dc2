#include "vehicles/engine_start.h"

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "state/game_names.h"
#include "vehicles/buttons_controller.h"

ENGINE_REGISTER(EngineStart) {
  t.field("_engine_audioSource", &EngineStart::_engine_audioSource);
  t.field("engine_started", &EngineStart::engine_started);
}

void EngineStart::onCreate() {
  engine_started = false;
  setLoopEnabled(false);
}

void EngineStart::update() {
  // Only the car the player sits in starts: it is the one named
  // "Car_Driving". Every car still stops with the flag.
  if (Buttons_Controller::driving_car && !engine_started && object().root()->name() == objname::kCarDriving) {
    engine_started = true;
    ++drive_;
    startSequence(startUp(drive_), "EngineStart");
  }
  if (!Buttons_Controller::driving_car && engine_started) {
    engine_started = false;
    setLoopEnabled(false);
  }
}

engine::Sequence EngineStart::startUp(uint32_t drive) {
  co_await engine::wait(kIgnitionDelay);
  if (engine::AudioSource* ignition = ignitionSource()) ignition->play();
  co_await engine::wait(kLoopDelay);
  // The player may have left meanwhile (the loop then stays off), or left and
  // got in again: that drive's own start-up starts the loop on its time.
  if (engine_started && drive == drive_) setLoopEnabled(true);
}

engine::AudioSource* EngineStart::ignitionSource() const {
  // The object may carry the engine loop too: the ignition is the other one.
  for (engine::AudioSource* source : object().getComponents<engine::AudioSource>())
    if (source != _engine_audioSource.get()) return source;
  return nullptr;
}

void EngineStart::setLoopEnabled(bool on) {
  if (engine::AudioSource* loop = _engine_audioSource.get()) loop->setEnabled(on);
}

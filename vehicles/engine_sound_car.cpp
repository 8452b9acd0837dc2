#include "vehicles/engine_sound_car.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"

ENGINE_REGISTER(EngineSound_Car) {
  t.field("player", &EngineSound_Car::player);
  t.field("speed", &EngineSound_Car::speed);
  t.field("audio_pitch", &EngineSound_Car::audio_pitch);
}

namespace {
constexpr float kMsToKmh = 3.6f;

struct BandRow {
  float from_kmh;  // the band starts here (inclusive)
  int gear;
  float pitch_per_kmh;
};
// Walked in order, a later match overriding an earlier one, so a boundary
// speed belongs to the upper band.
constexpr BandRow kBands[] = {
    {0.0f, 1, 0.0425f}, {40.0f, 2, 0.03f}, {60.0f, 3, 0.02f}, {90.0f, 4, 0.014f}, {140.0f, 5, 0.01f},
};
}  // namespace

EngineSound_Car::Band EngineSound_Car::bandFor(float speed_kmh) {
  if (!std::isfinite(speed_kmh) || speed_kmh < 0.0f) speed_kmh = 0.0f;
  Band band{kBands[0].gear, speed_kmh * kBands[0].pitch_per_kmh};
  for (const BandRow& row : kBands)
    if (speed_kmh >= row.from_kmh) band = {row.gear, speed_kmh * row.pitch_per_kmh};
  band.pitch = std::max(band.pitch, kIdlePitch);
  return band;
}

void EngineSound_Car::onStart() {
  if (!player.get() && object().parent())
    player = engine::Handle<engine::RigidBody>(object().parent()->getComponent<engine::RigidBody>());
  source_ = engine::Handle<engine::AudioSource>(object().getComponent<engine::AudioSource>());
}

void EngineSound_Car::update() {
  engine::RigidBody* body = player.get();
  if (!body) return;  // no car body (yet): the sound keeps its pitch
  speed = body->speed() * kMsToKmh;
  const Band band = bandFor(speed);
  gear = band.gear;
  if (engine::AudioSource* source = source_.get()) source->setPitch(band.pitch);
  audio_pitch = band.pitch;
}

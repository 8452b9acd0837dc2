#include "vehicles/pops_and_bangs.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(PopsAndBangs) {}

PopsAndBangs::Taken PopsAndBangs::take() {
  // Static: one taking per frame for all cars. A flag set after the taking
  // (later in the same frame) stays set for the next frame's. A taker that
  // is gone belongs to an earlier world, whatever its frame number.
  static Taken taken;
  const uint64_t frame = time().frameCount;
  PopsAndBangs* taker = taken.taker.get();
  if (taken.frame != frame || !taker || &taker->world() != &world()) {
    taken = {engine::Handle<PopsAndBangs>(this), frame, acceleration_start, acceleration_stop, car_rpm};
    acceleration_start = false;
    acceleration_stop = false;
  }
  return taken;
}

void PopsAndBangs::update() {
  const Taken flags = take();
  engine::AudioSource* source = object().getComponent<engine::AudioSource>();
  if (!source) return;
  // Cutting the pops is never wrong, on any car.
  if (flags.start && source->isPlaying()) source->stop();
  if (flags.stop && flags.rpm >= kPopsRpm && object().root()->name() == objname::kCarDriving)
    startPops(*source);
}

void PopsAndBangs::startPops(engine::AudioSource& source) {
  // A random place in the first second, but inside the clip: a start at or
  // past its end would play nothing.
  float latest = kMaxStartTime;
  if (const engine::AudioClip* clip = source.clip.get())
    latest = std::min(latest, float(clip->length()) * 0.95f);
  source.setTime(random().range(0.0f, std::max(0.0f, latest)));
  source.setPitch(random().range(kMinPitch, kMaxPitch));
  if (!source.isPlaying()) source.play();
}

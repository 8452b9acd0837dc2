// Interface sounds: the tap of a button and the cash register of a reward.
#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"

namespace engine::synth {

namespace {

// A decaying partial: amplitude `gain`, decay time constant `tau`, starting at `start`.
void addPartial(Mono& out, float start, float hz, float gain, float tau, float phase = 0.0f) {
  const size_t first = frames(start);
  const size_t n = std::min(out.size() - std::min(out.size(), first), frames(tau * 7.0f));
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    out[first + i] += gain * std::exp(-t / tau) * std::sin(kTwoPi * hz * t + phase);
  }
}

// A short burst of band-passed noise (a mechanical tick).
void addTick(Mono& out, Rng& rng, float start, float hz, float q, float gain, float tau) {
  Biquad bp;
  bp.bandpass(hz, q);
  const size_t first = frames(start);
  const size_t n = std::min(out.size() - std::min(out.size(), first), frames(tau * 8.0f));
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    out[first + i] += gain * bp.process(rng.noise()) * std::exp(-t / tau);
  }
}

}  // namespace

Sound makeClick() {
  // 60 ms: a bright 2.6 kHz blip that drops a little in pitch, a softer
  // 1.1 kHz body, and a 1.5 ms noise transient that makes it crisp.
  Mono out(frames(0.06));
  Rng rng(11);
  Biquad air;
  air.bandpass(5200.0f, 1.2f);
  Osc tip, body;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = float(i) / kRate;
    const float tip_hz = 2600.0f * (1.0f + 0.25f * std::exp(-t / 0.003f));
    float v = tip.sine(tip_hz) * expDecay(t, 0.006f);
    v += 0.45f * body.sine(1100.0f) * expDecay(t, 0.011f);
    v += 0.9f * air.process(rng.noise()) * expDecay(t, 0.0015f);
    out[i] = v;
  }
  fadeEdges(out, 0.0003, 0.01);
  return {1, std::move(out)};
}

Sound makeCash() {
  // "Ka-ching": the key and the drawer latch tick, the bell rings, the drawer
  // rolls out and knocks, and a few coins jingle.
  Mono out(frames(1.5));
  Rng rng(23);
  addTick(out, rng, 0.000f, 2600.0f, 3.0f, 0.8f, 0.004f);
  addTick(out, rng, 0.028f, 3400.0f, 3.0f, 0.6f, 0.003f);

  // Bell: a small struck bell, inharmonic partials, the strongest ones doubled
  // a few Hz apart so the ring shimmers.
  const float bell = 2120.0f;
  struct Partial {
    float ratio, gain, tau;
  };
  constexpr Partial kBell[] = {{1.0f, 1.0f, 0.75f},  {1.0015f, 0.6f, 0.7f}, {2.0f, 0.18f, 0.4f},
                               {2.76f, 0.45f, 0.3f}, {2.763f, 0.3f, 0.28f}, {5.40f, 0.2f, 0.15f},
                               {8.93f, 0.1f, 0.08f}};
  for (const Partial& p : kBell) addPartial(out, 0.07f, bell * p.ratio, 0.5f * p.gain, p.tau, rng.range(0, kTwoPi));
  addTick(out, rng, 0.07f, 6000.0f, 1.0f, 0.5f, 0.002f);  // the hammer

  // Drawer: a rolling rattle that ends in a knock.
  Biquad roll;
  roll.bandpass(900.0f, 1.5f);
  const size_t roll_start = frames(0.12), roll_end = frames(0.34);
  for (size_t i = roll_start; i < roll_end; ++i) {
    const float u = float(i - roll_start) / float(roll_end - roll_start);
    const float grain = rng.uniform() < 0.02f ? 1.0f : 0.25f;  // balls of the runner
    out[i] += 0.25f * grain * std::sin(kPi * u) * roll.process(rng.noise());
  }
  Osc knock;
  const size_t knock_start = roll_end;
  for (size_t i = 0; i < frames(0.2); ++i) {
    const float t = float(i) / kRate;
    const float v = knock.sine(95.0f * (1.0f + 0.4f * std::exp(-t / 0.01f)));
    out[knock_start + i] += 0.7f * v * expDecay(t, 0.05f);
  }
  addTick(out, rng, 0.34f, 700.0f, 1.0f, 0.7f, 0.02f);

  // Coins.
  for (int c = 0; c < 9; ++c) {
    const float start = rng.range(0.36f, 0.75f);
    const float hz = rng.range(4200.0f, 7800.0f);
    addPartial(out, start, hz, rng.range(0.04f, 0.1f), rng.range(0.02f, 0.06f), rng.range(0, kTwoPi));
    addPartial(out, start, hz * 1.52f, 0.04f, 0.02f);
  }
  fadeEdges(out, 0.0002, 0.15);
  return {1, std::move(out)};
}

}  // namespace engine::synth

// Shots, blasts and impacts: noise bursts, sweeping thumps and ringing
// partials, with the echoes of a street for the shots.
#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"

namespace engine::synth {

namespace {

struct ShotVoice {
  double length;      // s
  float crack_hp;     // Hz: high-pass of the muzzle crack
  float crack_tau;    // s
  bool n_wave;        // supersonic bullet: a sharp bipolar pulse first
  float body_tau;     // s: the mid-frequency blast
  float boom_from, boom_to, boom_tau, boom_gain;  // the low thump
  float tail_tau, tail_lp;                        // s, Hz: the street's reverberation
  float echo_gain;                                // slap-back from buildings
  float drive;
  uint64_t seed;
};

Mono gunshot(const ShotVoice& v) {
  const size_t n = frames(v.length);
  Rng rng(v.seed);
  Mono dry(n, 0.0f);
  Biquad crack_hp, body_band, tail_lp;
  crack_hp.highpass(v.crack_hp, 0.7f);
  body_band.bandpass(650.0f, 0.6f);
  tail_lp.lowpass(v.tail_lp, 0.7f);
  Osc boom;
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    float x = 0.0f;
    if (v.n_wave && t < 0.0008f) x += t < 0.0004f ? 1.2f : -1.2f;
    const float noise = rng.noise();
    x += 1.2f * crack_hp.process(noise) * strike(t, 0.0002f, v.crack_tau);
    x += 1.4f * body_band.process(noise) * strike(t, 0.0008f, v.body_tau);
    const float hz = v.boom_to + (v.boom_from - v.boom_to) * std::exp(-t / 0.02f);
    x += v.boom_gain * boom.sine(hz) * strike(t, 0.0015f, v.boom_tau);
    dry[i] = x;
  }
  // Echoes of the first 40 ms from walls at a few distances, darker with range.
  Mono out = dry;
  constexpr float kEchoAt[4] = {0.047f, 0.113f, 0.19f, 0.31f};
  constexpr float kEchoGain[4] = {0.5f, 0.33f, 0.22f, 0.12f};
  const size_t head = frames(0.04);
  for (int e = 0; e < 4; ++e) {
    Biquad lp;
    lp.lowpass(3000.0f - 500.0f * e, 0.7f);
    const size_t d = frames(kEchoAt[e]);
    for (size_t i = 0; i < head + frames(0.02) && i + d < n; ++i)
      out[i + d] += v.echo_gain * kEchoGain[e] * lp.process(i < head ? dry[i] : 0.0f);
  }
  // Reverberant tail: dark noise fading in over 8 ms.
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    out[i] += 0.22f * tail_lp.process(rng.noise()) * smoothStep(t / 0.008f) * expDecay(t, v.tail_tau);
  }
  for (float& s : out) s = softClip(v.drive * s);
  fadeEdges(out, 0.0, 0.1);
  return out;
}

void addPartial(Mono& out, float start, float hz, float gain, float tau, float phase) {
  const size_t first = frames(start);
  for (size_t j = 0; j < frames(tau * 7.0f) && first + j < out.size(); ++j) {
    const float t = float(j) / kRate;
    out[first + j] += gain * std::sin(kTwoPi * hz * t + phase) * std::exp(-t / tau);
  }
}

void addThump(Mono& out, float start, float from_hz, float to_hz, float gain, float tau) {
  Osc osc;
  const size_t first = frames(start);
  for (size_t j = 0; j < frames(tau * 6.0f) && first + j < out.size(); ++j) {
    const float t = float(j) / kRate;
    const float hz = to_hz + (from_hz - to_hz) * std::exp(-t / (0.4f * tau));
    out[first + j] += gain * osc.sine(hz) * strike(t, 0.001f, tau);
  }
}

enum class Band { Low, Mid, High };
void addNoise(Mono& out, Rng& rng, float start, Band band, float hz, float gain, float tau) {
  Biquad f;
  if (band == Band::Low) f.lowpass(hz, 0.7f);
  if (band == Band::Mid) f.bandpass(hz, 0.9f);
  if (band == Band::High) f.highpass(hz, 0.7f);
  const size_t first = frames(start);
  for (size_t j = 0; j < frames(tau * 7.0f) && first + j < out.size(); ++j) {
    const float t = float(j) / kRate;
    out[first + j] += gain * f.process(rng.noise()) * strike(t, 0.0005f, tau);
  }
}

}  // namespace

Sound makeShotPistol() {
  return {1, gunshot({0.9, 1500.0f, 0.004f, false, 0.02f, 140.0f, 55.0f, 0.04f, 0.8f, 0.16f, 2200.0f, 1.0f, 1.6f, 301})};
}

Sound makeShotRifle() {
  return {1, gunshot({1.4, 2200.0f, 0.005f, true, 0.028f, 120.0f, 48.0f, 0.05f, 0.9f, 0.3f, 2600.0f, 1.2f, 2.0f, 302})};
}

Sound makeShotShotgun() {
  return {1, gunshot({1.5, 1100.0f, 0.006f, false, 0.055f, 95.0f, 38.0f, 0.09f, 1.3f, 0.38f, 1800.0f, 1.1f, 2.2f, 303})};
}

Sound makeExplosion() {
  // A blast front, a rumble whose brightness sinks as it dies away, a sub
  // drop, and debris crackling down for two seconds.
  const double length = 3.5;
  const size_t n = frames(length);
  Rng rng(304);
  Mono out(n, 0.0f);
  Svf rumble_filter;
  float brown = 0.0f;
  Osc sub;
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    const float white = rng.noise();
    brown = 0.995f * brown + 0.1f * white;
    rumble_filter.set(180.0f + 2800.0f * std::exp(-t / 0.25f), 0.8f);
    float x = 1.5f * white * strike(t, 0.0005f, 0.012f);
    x += 1.6f * rumble_filter.lowpass(brown + 0.3f * white) * strike(t, 0.006f, 0.75f);
    x += 0.9f * sub.sine(28.0f + 40.0f * std::exp(-t / 0.15f)) * strike(t, 0.004f, 0.55f);
    out[i] = x;
  }
  for (int k = 0; k < 45; ++k) {
    const float start = 0.15f + 2.3f * std::pow(rng.uniform(), 1.6f);
    const float gain = 0.25f * (1.0f - start / 2.6f) * rng.range(0.3f, 1.0f);
    addNoise(out, rng, start, Band::Mid, rng.range(1200.0f, 5000.0f), gain, rng.range(0.004f, 0.015f));
  }
  for (float& s : out) s = softClip(1.4f * s);
  fadeEdges(out, 0.0, 0.3);
  return {1, std::move(out)};
}

Sound makePunch() {
  Mono out(frames(0.3), 0.0f);
  Rng rng(305);
  addThump(out, 0.0f, 120.0f, 58.0f, 1.0f, 0.05f);
  addNoise(out, rng, 0.0f, Band::Mid, 1300.0f, 0.9f, 0.012f);  // the slap of the knuckles
  addNoise(out, rng, 0.0f, Band::Low, 450.0f, 0.8f, 0.03f);
  for (float& s : out) s = softClip(1.5f * s);
  fadeEdges(out, 0.0, 0.04);
  return {1, std::move(out)};
}

Sound makeHit() {
  // A heavy hit on a body, then the body landing and clothes rustling.
  Mono out(frames(0.6), 0.0f);
  Rng rng(306);
  addThump(out, 0.0f, 95.0f, 45.0f, 1.0f, 0.09f);
  addNoise(out, rng, 0.0f, Band::Low, 700.0f, 1.0f, 0.05f);
  addNoise(out, rng, 0.0f, Band::Mid, 2200.0f, 0.35f, 0.01f);
  addThump(out, 0.16f, 80.0f, 50.0f, 0.5f, 0.06f);
  addNoise(out, rng, 0.16f, Band::Low, 500.0f, 0.4f, 0.04f);
  addNoise(out, rng, 0.18f, Band::Mid, 3000.0f, 0.12f, 0.07f);
  for (float& s : out) s = softClip(1.3f * s);
  fadeEdges(out, 0.0, 0.05);
  return {1, std::move(out)};
}

Sound makeImpactGlass() {
  // A sharp break, then shards tinkling down for half a second, densest at
  // first; each shard rings at two or three high, unrelated frequencies.
  Mono out(frames(1.1), 0.0f);
  Rng rng(307);
  addNoise(out, rng, 0.0f, Band::High, 2500.0f, 1.2f, 0.004f);
  addNoise(out, rng, 0.0f, Band::Mid, 1800.0f, 0.5f, 0.015f);
  for (int k = 0; k < 55; ++k) {
    const float start = 0.6f * std::pow(rng.uniform(), 1.8f);
    const float gain = 0.22f * (1.0f - start) * rng.range(0.3f, 1.0f);
    const float hz = rng.range(2200.0f, 8500.0f);
    const float tau = rng.range(0.015f, 0.09f);
    addPartial(out, start, hz, gain, tau, rng.range(0.0f, kTwoPi));
    addPartial(out, start, hz * rng.range(1.3f, 2.2f), gain * 0.5f, tau * 0.6f, rng.range(0.0f, kTwoPi));
    addNoise(out, rng, start, Band::High, 5000.0f, gain * 0.5f, 0.002f);
  }
  fadeEdges(out, 0.0, 0.1);
  return {1, std::move(out)};
}

Sound makeImpactMetal() {
  // A struck metal panel: inharmonic modes, the high ones dying first, and a
  // smaller bounce 90 ms later.
  Mono out(frames(1.4), 0.0f);
  Rng rng(308);
  struct Mode {
    float ratio, gain, tau;
  };
  constexpr Mode kModes[] = {{1.0f, 0.8f, 0.55f}, {2.32f, 0.6f, 0.4f}, {4.25f, 0.45f, 0.25f},
                             {6.63f, 0.3f, 0.16f}, {9.38f, 0.2f, 0.1f}, {12.1f, 0.12f, 0.07f}};
  const float f0 = 310.0f;
  for (int hit = 0; hit < 2; ++hit) {
    const float start = hit == 0 ? 0.0f : 0.09f;
    const float g = hit == 0 ? 1.0f : 0.35f;
    addNoise(out, rng, start, Band::Mid, 2500.0f, 0.9f * g, 0.004f);
    for (const Mode& m : kModes)
      addPartial(out, start, f0 * m.ratio * (hit == 0 ? 1.0f : 1.004f), g * m.gain, m.tau, rng.range(0.0f, kTwoPi));
  }
  fadeEdges(out, 0.0, 0.15);
  return {1, std::move(out)};
}

Sound makeFootstep() {
  // Heel, then toe 45 ms later, on grit.
  Mono out(frames(0.25), 0.0f);
  Rng rng(309);
  addThump(out, 0.0f, 140.0f, 85.0f, 0.8f, 0.02f);
  addNoise(out, rng, 0.0f, Band::Low, 1500.0f, 0.7f, 0.012f);
  addNoise(out, rng, 0.045f, Band::Mid, 3000.0f, 0.35f, 0.02f);
  addThump(out, 0.045f, 120.0f, 90.0f, 0.35f, 0.015f);
  fadeEdges(out, 0.0, 0.03);
  return {1, std::move(out)};
}

}  // namespace engine::synth

// Engine sounds: firing pulses of a four-stroke engine, shaped by an exhaust
// pipe resonance and a muffler. The loops hold a whole number of engine
// cycles and are rendered on a circle, so they loop without a seam and can be
// pitched by the speed of the vehicle.
#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"

namespace engine::synth {

namespace {

struct EngineVoice {
  float rpm;            // revolutions per minute at pitch 1
  int cylinders;        // four-stroke: cylinders / 2 firings per revolution
  float muffler_hz;     // low-pass of the exhaust
  float pipe_hz;        // resonance of the pipe
  float pipe_q;
  float roughness;      // 0..1: firing-to-firing variation (lumpy idle)
  float rasp;           // 0..1: intake and mechanical noise
  float drive;          // saturation of the exhaust note
  uint64_t seed;
};

// One firing: a rounded pressure pulse (the body of the note) followed by a
// short ringing crack at the pipe resonance.
void addFiring(Mono& out, double t0, float width, float amp, float crack_hz, bool wrap) {
  const double start = t0 * kRate;
  const size_t first = size_t(std::floor(start));
  const float frac = float(start - double(first));
  const size_t body = size_t(width * kRate) + 1;
  const size_t len = body + frames(0.012);
  for (size_t k = 0; k < len; ++k) {
    const float t = (float(k) - frac) / kRate;
    if (t < 0.0f) continue;
    float v = 0.0f;
    if (t < width) v += std::sin(kPi * t / width);
    v += 0.45f * std::exp(-t / 0.0025f) * std::sin(kTwoPi * crack_hz * t);
    const size_t i = first + k;
    if (wrap)
      out[i % out.size()] += amp * v;
    else if (i < out.size())
      out[i] += amp * v;
  }
}

// The exhaust chain, run over a loop twice (or once over a one-shot sound).
Mono exhaust(const Mono& excitation, const EngineVoice& v, bool looped, const Mono* noise_env,
             Rng& rng) {
  Biquad pipe, muffler1, muffler2, dc;
  pipe.peaking(v.pipe_hz, v.pipe_q, 9.0f);
  muffler1.lowpass(v.muffler_hz, 0.7f);
  muffler2.lowpass(v.muffler_hz * 1.6f, 0.6f);
  dc.highpass(28.0f, 0.7f);
  Biquad rasp_band;
  rasp_band.bandpass(1800.0f + v.rpm * 0.2f, 0.9f);
  Mono noise(excitation.size());
  for (size_t i = 0; i < noise.size(); ++i) {
    const float env = noise_env ? (*noise_env)[i] : 1.0f;
    noise[i] = v.rasp * env * rng.noise();
  }
  Mono out(excitation.size());
  for (int pass = 0; pass < (looped ? 2 : 1); ++pass) {
    for (size_t i = 0; i < out.size(); ++i) {
      float x = muffler2.process(muffler1.process(pipe.process(excitation[i])));
      x = softClip(v.drive * x) / v.drive;
      x += 0.35f * rasp_band.process(noise[i]);
      out[i] = dc.process(x);
    }
  }
  return out;
}

// A seamless loop may start anywhere on its circle: it starts where the
// waveform is quietest and flattest, so a voice starting from silence (the
// engine starting, a car coming into earshot) does not click.
void startAtQuietPoint(Mono& loop) {
  if (loop.size() < 2) return;
  size_t best = 0;
  float best_cost = INFINITY;
  for (size_t i = 0; i < loop.size(); ++i) {
    const float before = loop[(i + loop.size() - 1) % loop.size()];
    const float cost = std::fabs(loop[i]) + std::fabs(loop[i] - before);
    if (cost < best_cost) best_cost = cost, best = i;
  }
  std::rotate(loop.begin(), loop.begin() + long(best), loop.end());
}

Mono engineLoop(const EngineVoice& v, double seconds) {
  const size_t n = frames(seconds);
  // Whole engine cycles (two revolutions) in the loop; the rpm is nudged so
  // they fit exactly.
  const int cycles = std::max(1, int(std::lround(seconds * v.rpm / 120.0)));
  const double cycle = double(n) / kRate / cycles;
  const int firings_per_cycle = v.cylinders;
  const double interval = cycle / firings_per_cycle;
  Rng rng(v.seed);
  // Each cylinder has its own strength; every firing varies a little.
  float cylinder_gain[12];
  for (int c = 0; c < v.cylinders; ++c) cylinder_gain[c] = 1.0f + v.roughness * 0.25f * rng.noise();
  Mono excitation(n, 0.0f), noise_env(n, 0.0f);
  for (int k = 0; k < cycles * firings_per_cycle; ++k) {
    const int cyl = k % v.cylinders;
    const double jitter = v.roughness * 0.04 * interval * rng.noise();
    const double t = k * interval + jitter;
    const float amp = cylinder_gain[cyl] * (1.0f + v.roughness * 0.2f * rng.noise());
    addFiring(excitation, t < 0 ? t + double(n) / kRate : t, float(interval * 0.5), amp, v.pipe_hz * 3.1f, true);
    // The noise swells with each firing.
    const size_t f0 = size_t(std::max(0.0, t) * kRate);
    for (size_t j = 0; j < size_t(interval * kRate); ++j)
      noise_env[(f0 + j) % n] = std::exp(-float(j) / (0.3f * float(interval) * kRate)) * 0.8f + 0.2f;
  }
  Mono out = exhaust(excitation, v, true, &noise_env, rng);
  startAtQuietPoint(out);
  return out;
}

constexpr EngineVoice kIdle{900.0f, 4, 480.0f, 110.0f, 1.5f, 0.45f, 0.15f, 1.4f, 101};
constexpr EngineVoice kLow{1800.0f, 4, 850.0f, 170.0f, 1.4f, 0.3f, 0.2f, 1.6f, 102};
constexpr EngineVoice kMid{3000.0f, 4, 1300.0f, 240.0f, 1.3f, 0.22f, 0.25f, 1.9f, 103};
constexpr EngineVoice kHigh{4800.0f, 4, 2100.0f, 330.0f, 1.2f, 0.18f, 0.32f, 2.4f, 104};
constexpr EngineVoice kMoto{6000.0f, 4, 2900.0f, 430.0f, 1.6f, 0.15f, 0.4f, 2.8f, 105};

}  // namespace

Sound makeCarEngineIdle() { return {1, engineLoop(kIdle, 2.0)}; }
Sound makeCarEngineLow() { return {1, engineLoop(kLow, 2.0)}; }
Sound makeCarEngineMid() { return {1, engineLoop(kMid, 2.0)}; }
Sound makeCarEngineHigh() { return {1, engineLoop(kHigh, 2.0)}; }
Sound makeMotorbikeEngine() { return {1, engineLoop(kMoto, 2.0)}; }

Sound makeCarIgnition() {
  // 0-0.45 s the starter cranks (a whining motor that slows at every
  // compression), then the engine catches, flares to 1500 rpm and settles
  // towards idle while fading, as the running loop takes over.
  const double length = 1.7;
  const size_t n = frames(length);
  Mono starter(n, 0.0f);
  Osc motor, motor2;
  Rng rng(106);
  const float crank_end = 0.45f;
  for (size_t i = 0; i < frames(crank_end + 0.05f); ++i) {
    const float t = float(i) / kRate;
    const float compression = 0.5f + 0.5f * std::cos(kTwoPi * 8.5f * t);  // 8.5 compressions/s
    const float hz = 150.0f * (1.0f - 0.12f * compression);
    const float env = smoothStep(t / 0.03f) * (1.0f - smoothStep((t - crank_end) / 0.05f));
    starter[i] = env * (0.35f + 0.25f * compression) *
                 (0.6f * motor.saw(hz) + 0.3f * motor2.pulse(hz * 2.0f, 0.3f) + 0.15f * rng.noise());
  }
  Biquad starter_tone;
  starter_tone.lowpass(2500.0f, 0.7f);
  for (float& s : starter) s = starter_tone.process(s);

  // Firings: rpm as a function of time, integrated to place each firing.
  Mono excitation(n, 0.0f);
  auto rpmAt = [&](double t) {
    const double u = t - crank_end;
    if (u < 0.2) return 400.0 + 1100.0 * (u / 0.2);
    return 900.0 + 600.0 * std::exp(-(u - 0.2) / 0.25);
  };
  double t = crank_end;
  while (t < length) {
    const double interval = 60.0 / rpmAt(t) / 2.0;  // four cylinders
    const float fade = float(std::clamp(1.0 - (t - 1.0) / 0.7, 0.0, 1.0));
    addFiring(excitation, t, float(interval * 0.5), (0.9f + 0.2f * rng.noise()) * fade, 330.0f, false);
    t += interval * (1.0 + 0.05 * rng.noise());
  }
  Mono engine = exhaust(excitation, kIdle, false, nullptr, rng);
  Mono out(n);
  for (size_t i = 0; i < n; ++i) out[i] = 0.6f * starter[i] + engine[i];
  fadeEdges(out, 0.002, 0.1);
  return {1, std::move(out)};
}

Sound makePopsAndBangs() {
  // Overrun pops over 3 s: dense at first, then further apart, on a faint
  // burble of the engine slowing down. Played from a random point in the
  // first second, so pops must come all through the clip.
  const double length = 3.0;
  const size_t n = frames(length);
  Rng rng(107);
  Mono out(n, 0.0f);
  // Burble.
  Mono excitation(n, 0.0f);
  double t = 0.0;
  while (t < length) {
    const double rpm = 2600.0 - 1200.0 * (t / length);
    const double interval = 60.0 / rpm / 2.0;
    addFiring(excitation, t, float(interval * 0.4), 0.15f * (1.0f + 0.5f * rng.noise()), 300.0f, false);
    t += interval;
  }
  Mono burble = exhaust(excitation, kLow, false, nullptr, rng);
  for (size_t i = 0; i < n; ++i) out[i] += burble[i];

  // Pops: a sharp crack and a low thump, some in pairs.
  t = 0.03;
  while (t < length - 0.15) {
    const float amp = rng.range(0.5f, 1.0f);
    const int count = rng.uniform() < 0.3f ? 2 : 1;
    for (int c = 0; c < count; ++c) {
      const double tp = t + c * 0.028;
      const float a = c == 0 ? amp : amp * 0.6f;
      Biquad crack_hp;
      crack_hp.highpass(900.0f, 0.7f);
      Osc thump, body;
      const size_t first = frames(tp);
      for (size_t k = 0; k < frames(0.15) && first + k < n; ++k) {
        const float u = float(k) / kRate;
        float v = 1.2f * crack_hp.process(rng.noise()) * std::exp(-u / 0.006f);
        v += 0.9f * thump.sine(85.0f) * std::exp(-u / 0.035f);
        v += 0.5f * body.sine(210.0f) * std::exp(-u / 0.015f);
        out[first + k] += a * softClip(1.5f * v);
      }
    }
    t += rng.range(0.07f, 0.16f) + 0.12 * (t / length);
  }
  fadeEdges(out, 0.001, 0.08);
  return {1, std::move(out)};
}

}  // namespace engine::synth

// Vehicle sounds besides the engines: horns, police sirens, tyre squeal, the
// helicopter rotor and car doors.
#include <functional>

#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"

namespace engine::synth {

namespace {

// A diaphragm horn: buzzy pulse tones through the resonance of the bell.
Mono horn(std::initializer_list<float> tones, double length, float bell_hz, float duty) {
  const size_t n = frames(length);
  Mono out(n, 0.0f);
  std::vector<Osc> osc(tones.size());
  Biquad bell, body, hp;
  bell.bandpass(bell_hz, 1.3f);
  body.peaking(bell_hz * 0.45f, 1.0f, 6.0f);
  hp.highpass(180.0f, 0.7f);
  const float release = 0.05f;
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    float s = 0.0f;
    int k = 0;
    for (float hz : tones) {
      // The diaphragm takes a few milliseconds to reach its pitch.
      const float f = hz * (1.0f - 0.03f * std::exp(-t / 0.025f));
      s += osc[size_t(k++)].pulse(f, duty);
    }
    float v = body.process(bell.process(s) * 2.5f + 0.3f * s);
    v = softClip(1.8f * hp.process(v));
    const float env = smoothStep(t / 0.015f) * smoothStep((float(length) - t) / release);
    out[i] = env * v;
  }
  return out;
}

// A loop whose frequency follows `shape(u)` over each cycle of `period` s.
// The frequency is scaled so the loop holds a whole number of waveform
// cycles and the phase lines up at the loop point.
Mono sweptTone(double seconds, const std::function<float(double)>& hz_at, float pulse_mix) {
  const size_t n = frames(seconds);
  std::vector<double> hz(n);
  double cycles = 0.0;
  for (size_t i = 0; i < n; ++i) {
    hz[i] = hz_at(double(i) / kRate);
    cycles += hz[i] / kRate;
  }
  const double scale = std::max(1.0, std::round(cycles)) / cycles;
  Mono out(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const float p = float(phase);
    const float dt = float(hz[i] * scale / kRate);
    const float tri = 4.0f * std::fabs(p - 0.5f) - 1.0f;
    float sq = p < 0.5f ? 1.0f : -1.0f;
    sq += polyBlep(p, dt);
    float q = p - 0.5f;
    if (q < 0.0f) q += 1.0f;
    sq -= polyBlep(q, dt);
    out[i] = (1.0f - pulse_mix) * tri + pulse_mix * sq;
    phase += hz[i] * scale / kRate;
    phase -= std::floor(phase);
  }
  return out;
}

// The loudspeaker of a light bar: band-limited and driven hard.
Mono sirenSpeaker(const Mono& tone) {
  Biquad band, hp;
  band.bandpass(1400.0f, 0.6f);
  hp.highpass(350.0f, 0.7f);
  return processLooped(tone, [&](float x) { return softClip(2.2f * hp.process(band.process(x) + 0.3f * x)); });
}

}  // namespace

Sound makeHornCar() {
  // Two horns a major third apart, the usual pair of a car.
  Mono out = horn({415.0f, 523.0f}, 1.6, 2300.0f, 0.3f);
  return {1, std::move(out)};
}

Sound makeHornTruck() {
  Mono out = horn({185.0f, 233.0f, 277.0f}, 2.0, 1200.0f, 0.45f);
  return {1, std::move(out)};
}

Sound makeHornMoto() {
  Mono out = horn({470.0f}, 1.2, 2800.0f, 0.25f);
  return {1, std::move(out)};
}

Sound makeSirenWail() {
  // Rises in 1.8 s from 600 to 1400 Hz, falls back in 2.2 s.
  auto hz = [](double t) {
    const double u = std::fmod(t, 4.0) / 4.0;
    double shape;
    if (u < 0.45) {
      const double x = u / 0.45;
      shape = 1.0 - (1.0 - x) * (1.0 - x);
    } else {
      const double x = (u - 0.45) / 0.55;
      shape = 0.5 + 0.5 * std::cos(kPi * x);
    }
    return float(600.0 + 800.0 * shape);
  };
  return {1, sirenSpeaker(sweptTone(4.0, hz, 0.35f))};
}

Sound makeSirenYelp() {
  // The same tone swept fast: four sweeps of 0.3 s, 700 to 1500 Hz.
  auto hz = [](double t) {
    const double u = std::fmod(t, 0.3) / 0.3;
    return float(700.0 + 800.0 * (0.5 - 0.5 * std::cos(kTwoPi * u)));
  };
  return {1, sirenSpeaker(sweptTone(1.2, hz, 0.35f))};
}

Sound makeTyreScreech() {
  // Stick-slip squeal: a wandering 1 kHz tone with its harmonics, chopped at
  // 27 Hz, over hissing rubber. Every modulation fits the 2 s loop.
  const double seconds = 2.0;
  auto hz = [](double t) {
    return float(1050.0 + 120.0 * std::sin(kTwoPi * 0.5 * t) + 60.0 * std::sin(kTwoPi * 1.5 * t + 1.0) +
                 30.0 * std::sin(kTwoPi * 3.5 * t));
  };
  const size_t n = frames(seconds);
  std::vector<double> f(n);
  double cycles = 0.0;
  for (size_t i = 0; i < n; ++i) cycles += (f[i] = hz(double(i) / kRate)) / kRate;
  const double scale = std::round(cycles) / cycles;
  Rng rng(201);
  Mono tone(n), hiss(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const float p = float(kTwoPi * phase);
    const float chop = 1.0f - 0.4f * float(0.5 + 0.5 * std::sin(kTwoPi * 27.0 * t));
    tone[i] = chop * (std::sin(p) + 0.4f * std::sin(2.0f * p + 0.5f) + 0.15f * std::sin(3.0f * p + 1.3f));
    hiss[i] = rng.noise();
    phase += f[i] * scale / kRate;
    phase -= std::floor(phase);
  }
  Biquad hiss_band, flutter_lp;
  hiss_band.bandpass(2600.0f, 0.8f);
  flutter_lp.lowpass(12.0f, 0.7f);
  Mono flutter_noise(n);
  for (float& s : flutter_noise) s = rng.noise();
  const Mono flutter = processLooped(flutter_noise, [&](float x) { return flutter_lp.process(x); });
  const Mono band = processLooped(hiss, [&](float x) { return hiss_band.process(x); });
  Mono out(n);
  for (size_t i = 0; i < n; ++i) out[i] = (0.7f + 6.0f * flutter[i]) * tone[i] + 0.5f * band[i];
  return {1, std::move(out)};
}

Sound makeHelicopterRotor() {
  // Four main blades at 5.25 turns a second slap the air 21 times a second;
  // under them the wash of the rotor, the buzz of the tail rotor and the
  // whine of the turbine.
  const double seconds = 2.0;
  const size_t n = frames(seconds);
  const int slaps = 42;
  Rng rng(202);
  Mono slap_excitation(n, 0.0f), wash(n), tail(n), whine(n);
  constexpr float kBladeGain[4] = {1.0f, 0.9f, 0.96f, 0.86f};
  for (int k = 0; k < slaps; ++k) {
    // Half a blade interval in, so the loop point falls between two slaps.
    const size_t first = size_t((double(k) + 0.5) * n / slaps);
    const float gain = kBladeGain[k % 4];
    for (size_t j = 0; j < frames(0.045); ++j) {
      const float u = float(j) / kRate;
      slap_excitation[(first + j) % n] += gain * strike(u, 0.004f, 0.012f) * rng.noise();
    }
  }
  Osc tail_osc;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    wash[i] = rng.noise() * float(0.7 + 0.3 * std::cos(kTwoPi * 21.0 * t));
    tail[i] = tail_osc.saw(100.0f);
    whine[i] = float(0.03 * std::sin(kTwoPi * 2300.0 * t) + 0.015 * std::sin(kTwoPi * 3450.0 * t));
  }
  Biquad slap_band, wash_lp, tail_lp, thump;
  slap_band.bandpass(520.0f, 0.8f);
  thump.lowpass(140.0f, 1.2f);
  wash_lp.lowpass(700.0f, 0.7f);
  tail_lp.lowpass(600.0f, 0.7f);
  const Mono slap = processLooped(slap_excitation, [&](float x) { return 2.0f * slap_band.process(x) + 6.0f * thump.process(x); });
  const Mono wash_f = processLooped(wash, [&](float x) { return wash_lp.process(x); });
  const Mono tail_f = processLooped(tail, [&](float x) { return tail_lp.process(x); });
  Mono out(n);
  for (size_t i = 0; i < n; ++i) out[i] = softClip(slap[i] + 0.5f * wash_f[i] + 0.12f * tail_f[i] + whine[i]);
  return {1, std::move(out)};
}

namespace {

void addThud(Mono& out, float start, float hz, float gain, float tau) {
  Osc osc;
  const size_t first = frames(start);
  for (size_t j = 0; j < frames(tau * 6.0f) && first + j < out.size(); ++j) {
    const float t = float(j) / kRate;
    out[first + j] += gain * osc.sine(hz * (1.0f + 0.3f * std::exp(-t / 0.01f))) * expDecay(t, tau);
  }
}

void addNoiseBurst(Mono& out, Rng& rng, float start, float hz, float q, float gain, float tau, bool lowpass) {
  Biquad f;
  if (lowpass)
    f.lowpass(hz, q);
  else
    f.bandpass(hz, q);
  const size_t first = frames(start);
  for (size_t j = 0; j < frames(tau * 7.0f) && first + j < out.size(); ++j) {
    const float t = float(j) / kRate;
    out[first + j] += gain * f.process(rng.noise()) * strike(t, 0.0007f, tau);
  }
}

}  // namespace

Sound makeDoorOpen() {
  // The handle is pulled (a soft thunk), the latch lets go with two clicks,
  // and the door rattles a little as it swings.
  Mono out(frames(0.5), 0.0f);
  Rng rng(203);
  addThud(out, 0.0f, 160.0f, 0.5f, 0.02f);
  addNoiseBurst(out, rng, 0.0f, 900.0f, 0.8f, 0.4f, 0.01f, false);
  addNoiseBurst(out, rng, 0.06f, 2800.0f, 2.5f, 0.9f, 0.003f, false);
  addNoiseBurst(out, rng, 0.085f, 3600.0f, 2.5f, 0.6f, 0.0025f, false);
  addThud(out, 0.09f, 240.0f, 0.35f, 0.03f);
  addNoiseBurst(out, rng, 0.12f, 500.0f, 1.0f, 0.15f, 0.08f, false);
  fadeEdges(out, 0.0005, 0.05);
  return {1, std::move(out)};
}

Sound makeDoorClose() {
  // A heavy slam of the door panel, the latch biting 15 ms later, and the
  // body ringing briefly.
  Mono out(frames(0.7), 0.0f);
  Rng rng(204);
  addThud(out, 0.0f, 62.0f, 1.0f, 0.08f);
  addThud(out, 0.0f, 135.0f, 0.6f, 0.04f);
  addNoiseBurst(out, rng, 0.0f, 1200.0f, 0.7f, 1.0f, 0.03f, true);
  addNoiseBurst(out, rng, 0.015f, 3200.0f, 2.0f, 0.7f, 0.004f, false);
  addThud(out, 0.016f, 310.0f, 0.25f, 0.06f);
  for (float& s : out) s = softClip(1.3f * s);
  fadeEdges(out, 0.0003, 0.08);
  return {1, std::move(out)};
}

}  // namespace engine::synth

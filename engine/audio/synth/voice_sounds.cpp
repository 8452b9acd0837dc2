// Screams: a buzzing glottal source through the formants of an open "ah",
// with the pitch leap, vibrato, jitter and roughness of a scared voice.
#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"

namespace engine::synth {

namespace {

struct Formant {
  float hz, bandwidth, gain;
};

struct ScreamVoice {
  double length;          // s
  float f0;               // Hz at the held part
  float start, peak, end;  // pitch as a multiple of f0 at the onset, the top and the end
  float peak_at;          // s: the top of the leap
  Formant formants[4];
  float vibrato_hz, vibrato_semitones;
  float roughness_hz, roughness;  // amplitude flutter that makes it harsh
  float breath;                   // 0..1 of noise through the formants
  uint64_t seed;
};

Mono scream(const ScreamVoice& v) {
  const size_t n = frames(v.length);
  Rng rng(v.seed);
  Osc source, vibrato, rough;
  Biquad formant[4], breath_formant[4];
  OnePoleLowpass drift_lp;
  drift_lp.set(3.0f);
  Mono out(n);
  const float length = float(v.length);
  const float fall_from = length * 0.62f;
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    // Pitch: a quick leap to the top, a held part that drifts, a drop at the end.
    float shape;
    if (t < v.peak_at)
      shape = v.start + (v.peak - v.start) * smoothStep(t / v.peak_at);
    else if (t < fall_from)
      shape = v.peak + (1.0f - v.peak) * smoothStep((t - v.peak_at) / (fall_from - v.peak_at));
    else
      shape = 1.0f + (v.end - 1.0f) * smoothStep((t - fall_from) / (length - fall_from));
    const float drift = 1.0f + 0.6f * drift_lp.process(rng.noise());
    const float vib = std::exp2(v.vibrato_semitones * smoothStep((t - 0.15f) / 0.3f) *
                                std::sin(kTwoPi * vibrato.step(v.vibrato_hz)) / 12.0f);
    const float jitter = 1.0f + 0.008f * rng.noise();
    const float f0 = v.f0 * shape * drift * vib * jitter;

    // The formants open a little as the scream peaks.
    if (i % 32 == 0) {
      const float open = 1.0f + 0.06f * smoothStep(t / v.peak_at) - 0.08f * smoothStep((t - fall_from) / 0.4f);
      for (int k = 0; k < 4; ++k) {
        const float hz = v.formants[k].hz * (k < 2 ? open : 1.0f);
        const float q = hz / v.formants[k].bandwidth;
        formant[k].bandpass(hz, q);
        breath_formant[k].bandpass(hz, q * 0.5f);
      }
    }
    const float flutter = 1.0f - v.roughness * (0.5f + 0.5f * rough.sine(v.roughness_hz * (1.0f + 0.1f * rng.noise())));
    const float buzz = source.saw(f0) * flutter;
    const float noise = rng.noise();
    float x = 0.0f;
    for (int k = 0; k < 4; ++k) {
      x += v.formants[k].gain * formant[k].process(buzz);
      x += v.breath * v.formants[k].gain * breath_formant[k].process(noise);
    }
    // Loudness: a fast onset, held, then dying with the pitch.
    const float env = smoothStep(t / 0.06f) * (1.0f - smoothStep((t - fall_from) / (length - fall_from)) * 0.9f) *
                      smoothStep((length - t) / 0.08f);
    out[i] = env * softClip(2.5f * x);
  }
  return out;
}

constexpr Formant kMaleAh[4] = {{850, 120, 1.0f}, {1300, 150, 0.7f}, {2700, 250, 0.45f}, {3600, 350, 0.25f}};
constexpr Formant kFemaleAh[4] = {{1000, 150, 1.0f}, {1550, 180, 0.75f}, {3000, 300, 0.5f}, {4300, 400, 0.3f}};

}  // namespace

Sound makeScreamMale() {
  return {1, scream({1.9, 340.0f, 0.8f, 1.2f, 0.7f, 0.18f,
                     {kMaleAh[0], kMaleAh[1], kMaleAh[2], kMaleAh[3]}, 6.0f, 0.35f, 55.0f, 0.35f, 0.08f, 401})};
}

Sound makeScreamFemale() {
  return {1, scream({2.0, 780.0f, 0.85f, 1.15f, 0.75f, 0.16f,
                     {kFemaleAh[0], kFemaleAh[1], kFemaleAh[2], kFemaleAh[3]}, 6.5f, 0.4f, 70.0f, 0.25f, 0.1f, 402})};
}

Sound makeScreamShortMale() {
  return {1, scream({0.6, 300.0f, 0.9f, 1.25f, 0.6f, 0.07f,
                     {kMaleAh[0], kMaleAh[1], kMaleAh[2], kMaleAh[3]}, 6.0f, 0.2f, 50.0f, 0.4f, 0.1f, 403})};
}

Sound makeScreamShortFemale() {
  return {1, scream({0.6, 700.0f, 0.9f, 1.2f, 0.65f, 0.07f,
                     {kFemaleAh[0], kFemaleAh[1], kFemaleAh[2], kFemaleAh[3]}, 6.5f, 0.25f, 65.0f, 0.3f, 0.12f, 404})};
}

}  // namespace engine::synth

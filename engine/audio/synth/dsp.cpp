/*
 * Turns time, frequency and level parameters into gains, filter coefficients and processed
 * samples. The Biquad setters share one coefficient helper and divide everything by a0, so the
 * per-sample step needs no division. They leave the filter's history alone, so retuning continues
 * from the running state. The reverb sizes its delay buffers on construction, then each call feeds
 * one mono input through parallel combs and serial all-passes per channel. The buffer helpers work
 * on finished clips.
 */
#include "engine/audio/synth/dsp.h"

namespace engine::synth {

// Release starts from the level reached at the gate, even in mid-attack, so a short note does not
// jump. Decay and release are time constants, not total durations. A zero attack skips the cosine
// branch and its division.
float adsr(float t, float attack, float decay, float sustain, float release, float gate) {
  auto level = [&](float u) {
    if (u < 0.0f) return 0.0f;
    if (u < attack) return 0.5f - 0.5f * std::cos(kPi * u / attack);
    const float d = u - attack;
    return sustain + (1.0f - sustain) * std::exp(-d / std::max(decay, 1e-4f));
  };
  if (t < gate) return level(t);
  return level(gate) * std::exp(-(t - gate) / std::max(release, 1e-4f));
}

namespace {
struct Coefs {
  float w, cw, sw, alpha;
};
Coefs coefs(float hz, float q) {
  Coefs c;
  // Staying below half the sample rate (at most 21609 Hz) keeps the sine, and so alpha, positive;
  // a0 then never reaches zero.
  c.w = kTwoPi * std::clamp(hz, 5.0f, 0.49f * kRate) / kRate;
  c.cw = std::cos(c.w);
  c.sw = std::sin(c.w);
  c.alpha = c.sw / (2.0f * std::max(q, 0.05f));
  return c;
}
}  // namespace

void Biquad::lowpass(float hz, float q) {
  const Coefs c = coefs(hz, q);
  const float a0 = 1.0f + c.alpha;
  b0 = (1.0f - c.cw) * 0.5f / a0;
  b1 = (1.0f - c.cw) / a0;
  b2 = b0;
  a1 = -2.0f * c.cw / a0;
  a2 = (1.0f - c.alpha) / a0;
}

void Biquad::highpass(float hz, float q) {
  const Coefs c = coefs(hz, q);
  const float a0 = 1.0f + c.alpha;
  b0 = (1.0f + c.cw) * 0.5f / a0;
  b1 = -(1.0f + c.cw) / a0;
  b2 = b0;
  a1 = -2.0f * c.cw / a0;
  a2 = (1.0f - c.alpha) / a0;
}

void Biquad::bandpass(float hz, float q) {
  const Coefs c = coefs(hz, q);
  const float a0 = 1.0f + c.alpha;
  b0 = c.alpha / a0;
  b1 = 0.0f;
  b2 = -c.alpha / a0;
  a1 = -2.0f * c.cw / a0;
  a2 = (1.0f - c.alpha) / a0;
}

void Biquad::peaking(float hz, float q, float gain_db) {
  const Coefs c = coefs(hz, q);
  // A is the square root of the linear gain, because the centre gain is A * A: 9 dB gives A =
  // 1.679 and a gain of 2.82.
  const float A = std::pow(10.0f, gain_db / 40.0f);
  const float a0 = 1.0f + c.alpha / A;
  b0 = (1.0f + c.alpha * A) / a0;
  b1 = -2.0f * c.cw / a0;
  b2 = (1.0f - c.alpha * A) / a0;
  a1 = b1;
  a2 = (1.0f - c.alpha / A) / a0;
}

// Comb and all-pass lengths of the classic Freeverb tuning (frames at 44.1 kHz);
// the right channel is 23 frames longer to decorrelate the sides.
namespace {
constexpr int kCombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassLengths[4] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
}  // namespace

Reverb::Reverb(float size, float damping, float width)
    : feedback_(0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f)),
      damp_(0.4f * std::clamp(damping, 0.0f, 1.0f)) {
  const float w = std::clamp(width, 0.0f, 1.0f);
  // Width 1 gives 1 and 0, fully separate sides; width 0 gives 0.5 and 0.5, the same signal on
  // both.
  wet1_ = 0.5f * (1.0f + w);
  wet2_ = 0.5f * (1.0f - w);
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < 8; ++i) combs_[ch][i].buffer.assign(kCombLengths[i] + ch * kStereoSpread, 0.0f);
    for (int i = 0; i < 4; ++i)
      allpasses_[ch][i].buffer.assign(kAllPassLengths[i] + ch * kStereoSpread, 0.0f);
  }
}

float Reverb::Comb::process(float x, float feedback, float damp) {
  const float out = buffer[pos];
  // A low-pass inside the feedback loop: high frequencies lose more on every round, so the tail
  // darkens as it decays.
  store = out * (1.0f - damp) + store * damp;
  buffer[pos] = x + store * feedback;
  if (++pos == buffer.size()) pos = 0;
  return out;
}

float Reverb::AllPass::process(float x) {
  const float delayed = buffer[pos];
  const float out = delayed - x;
  buffer[pos] = x + delayed * 0.5f;
  if (++pos == buffer.size()) pos = 0;
  return out;
}

void Reverb::process(float in_left, float in_right, float& out_left, float& out_right) {
  // The input is scaled down as in Freeverb: eight combs sum up loudly.
  const float in = (in_left + in_right) * 0.015f;
  float wet[2] = {0.0f, 0.0f};
  for (int ch = 0; ch < 2; ++ch) {
    for (auto& comb : combs_[ch]) wet[ch] += comb.process(in, feedback_, damp_);
    for (auto& ap : allpasses_[ch]) wet[ch] = ap.process(wet[ch]);
  }
  // Only the wet signal is returned; the caller mixes in the dry sound.
  out_left = wet[0] * wet1_ + wet[1] * wet2_;
  out_right = wet[1] * wet1_ + wet[0] * wet2_;
}

std::vector<float> Stereo::interleaved() const {
  std::vector<float> out(left.size() * 2);
  for (size_t i = 0; i < left.size(); ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

void normalise(std::vector<float>& samples, float peak) {
  float max = 0.0f;
  for (float s : samples) max = std::max(max, std::fabs(s));
  // Silent or empty input stays as it is, avoiding a division by zero.
  if (max <= 1e-9f) return;
  const float gain = peak / max;
  for (float& s : samples) s *= gain;
}

void fadeEdges(Mono& samples, double fade_in_seconds, double fade_out_seconds) {
  const size_t n = samples.size();
  const size_t in = std::min(n, frames(fade_in_seconds));
  const size_t out = std::min(n, frames(fade_out_seconds));
  // With 4 frames the gains are 0, 0.15, 0.5 and 0.85. On clips shorter than both fades together,
  // the two overlap and multiply.
  for (size_t i = 0; i < in; ++i) samples[i] *= 0.5f - 0.5f * std::cos(kPi * float(i) / float(in));
  for (size_t i = 0; i < out; ++i)
    samples[n - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * float(i) / float(out));
}

}  // namespace engine::synth

#pragma once
// Building blocks of the sound synthesiser: a seeded noise source,
// band-limited oscillators, envelopes, filters, a delay line and a small
// reverb. Everything is deterministic: the same calls give the same samples.
// Frequencies in Hz, times in seconds, sample rate kRate unless told.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace engine::synth {

inline constexpr int kRate = 44100;  // Hz, every synthesised clip
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;

inline float midiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }
inline float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
inline size_t frames(double seconds) { return size_t(std::llround(seconds * kRate)); }

// Seeded noise (xorshift64*); a fixed seed per sound keeps every clip the same
// from run to run.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
    if (state_ == 0) state_ = 1;
  }
  uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  float uniform() { return float(next() >> 40) * (1.0f / 16777216.0f); }  // 0..1
  float range(float a, float b) { return a + (b - a) * uniform(); }
  float noise() { return 2.0f * uniform() - 1.0f; }  // white, -1..1
  // Roughly normal (sum of four uniforms), mean 0, deviation about 1.
  float gauss() { return (uniform() + uniform() + uniform() + uniform() - 2.0f) * 1.732f; }

 private:
  uint64_t state_;
};

// --- envelopes --------------------------------------------------------------

inline float expDecay(float t, float tau) { return t < 0.0f ? 0.0f : std::exp(-t / tau); }
// Linear attack, exponential decay: a struck or plucked sound.
inline float strike(float t, float attack, float tau) {
  if (t < 0.0f) return 0.0f;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}
// Attack, decay to sustain, release after `gate` seconds; smooth (raised
// cosine) attack so notes start without a click.
float adsr(float t, float attack, float decay, float sustain, float release, float gate);
inline float smoothStep(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

// --- oscillators ------------------------------------------------------------

// sin(2 pi turns), to about 0.1 % (harmonics below -60 dB): several times
// faster than std::sin, which matters for the minutes of music and effects
// made at start-up.
inline float sinTurns(float turns) {
  const float x = turns - std::floor(turns + 0.5f);  // -0.5..0.5
  const float p = 8.0f * x * (1.0f - 2.0f * std::fabs(x));  // parabola through the sine
  return p + 0.225f * (p * std::fabs(p) - p);
}

// PolyBLEP residual: removes the aliasing of a hard edge at phase 0.
inline float polyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// A phase accumulator (0..1) with band-limited waveforms.
struct Osc {
  float phase = 0.0f;
  float dt = 0.0f;  // cycles per sample of the last step

  void setPhase(float p) { phase = p - std::floor(p); }
  // Advances by `hz` and returns the phase before the step.
  float step(float hz) {
    dt = std::min(hz / float(kRate), 0.5f);
    const float p = phase;
    phase += dt;
    if (phase >= 1.0f) phase -= 1.0f;
    return p;
  }
  float sine(float hz) { return sinTurns(step(hz)); }
  float saw(float hz) {
    const float p = step(hz);
    return 2.0f * p - 1.0f - polyBlep(p, dt);
  }
  float pulse(float hz, float duty = 0.5f) {
    const float p = step(hz);
    float v = p < duty ? 1.0f : -1.0f;
    v += polyBlep(p, dt);
    float q = p - duty;
    if (q < 0.0f) q += 1.0f;
    v -= polyBlep(q, dt);
    return v;
  }
  float triangle(float hz) {
    const float p = step(hz);
    return 4.0f * std::fabs(p - 0.5f) - 1.0f;
  }
};

// --- filters ----------------------------------------------------------------

struct OnePoleLowpass {
  float a = 1.0f, z = 0.0f;
  void set(float hz) { a = 1.0f - std::exp(-kTwoPi * std::min(hz, 0.49f * kRate) / kRate); }
  float process(float x) { return z += a * (x - z); }
};

struct OnePoleHighpass {
  OnePoleLowpass lp;
  void set(float hz) { lp.set(hz); }
  float process(float x) { return x - lp.process(x); }
};

// Topology-preserving state-variable filter: stable when its cutoff moves
// every sample (filter sweeps). q about 0.5 (soft) to 20 (ringing).
struct Svf {
  float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
  float ic1 = 0.0f, ic2 = 0.0f;
  float low = 0.0f, band = 0.0f, high = 0.0f;
  void set(float hz, float q) {
    g = std::tan(kPi * std::clamp(hz, 5.0f, 0.49f * kRate) / kRate);
    k = 1.0f / std::max(q, 0.05f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void process(float x) {
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
  float lowpass(float x) { return process(x), low; }
  float bandpass(float x) { return process(x), band; }
  float highpass(float x) { return process(x), high; }
};

// RBJ biquads (direct form I).
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void lowpass(float hz, float q);
  void highpass(float hz, float q);
  void bandpass(float hz, float q);  // 0 dB at the centre
  void peaking(float hz, float q, float gain_db);
  float process(float x) {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// --- effects ----------------------------------------------------------------

class DelayLine {
 public:
  explicit DelayLine(size_t max_frames) : buffer_(std::max<size_t>(max_frames, 1), 0.0f) {}
  // Output `delay` frames ago, then writes `in`.
  float tap(size_t delay) const {
    const size_t n = buffer_.size();
    return buffer_[(pos_ + n - std::min(delay, n - 1) - 1) % n];
  }
  void write(float in) {
    buffer_[pos_] = in;
    pos_ = (pos_ + 1) % buffer_.size();
  }

 private:
  std::vector<float> buffer_;
  size_t pos_ = 0;
};

// A small stereo room (Schroeder/Moorer: parallel damped combs, then series
// all-passes), for the music and the tails of shots.
class Reverb {
 public:
  // size 0..1 (decay), damping 0..1 (darker), width 0..1.
  Reverb(float size, float damping, float width = 1.0f);
  void process(float in_left, float in_right, float& out_left, float& out_right);

 private:
  struct Comb {
    std::vector<float> buffer;
    size_t pos = 0;
    float store = 0.0f;
    float process(float x, float feedback, float damp);
  };
  struct AllPass {
    std::vector<float> buffer;
    size_t pos = 0;
    float process(float x);
  };
  Comb combs_[2][8];
  AllPass allpasses_[2][4];
  float feedback_, damp_, wet1_, wet2_;
};

// Saturation: tanh-like (a Pade approximation, within 2 % of tanh, smooth,
// and many times cheaper), reaching +-1 at |x| = 3.
inline float softClip(float x) {
  x = std::clamp(x, -3.0f, 3.0f);
  const float x2 = x * x;
  return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// --- buffers ----------------------------------------------------------------

using Mono = std::vector<float>;

// Equal-power pan gains: position -1 left .. 1 right.
struct Pan {
  float left = 0.7071f, right = 0.7071f;
  Pan() = default;
  explicit Pan(float position) {
    const float a = (std::clamp(position, -1.0f, 1.0f) + 1.0f) * 0.25f * kPi;
    left = std::cos(a);
    right = std::sin(a);
  }
};

// Envelopes that change slowly are evaluated every 32 frames and
// interpolated in between; `f` takes seconds since the start.
template <class F>
class BlockEnvelope {
 public:
  explicit BlockEnvelope(F f) : f_(std::move(f)) {}
  float at(size_t i) {
    const size_t k = i % kBlock;
    if (k == 0 || i != next_) {
      a_ = f_(float(i - k) / kRate);
      b_ = f_(float(i - k + kBlock) / kRate);
    }
    next_ = i + 1;
    return a_ + (b_ - a_) * (float(k) * (1.0f / kBlock));
  }

 private:
  static constexpr size_t kBlock = 32;
  F f_;
  float a_ = 0.0f, b_ = 0.0f;
  size_t next_ = 0;
};

// Left and right tracks being mixed.
struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
  size_t size() const { return left.size(); }
  void add(size_t i, float v, const Pan& pan) {
    if (i >= left.size()) return;
    left[i] += v * pan.left;
    right[i] += v * pan.right;
  }
  std::vector<float> interleaved() const;
};

// Loops: the sound is made on a circle of `n` frames, so what sounds past the
// end comes back in at the start and the loop point cannot be heard.
inline void addWrapped(Mono& buffer, size_t i, float v) { buffer[i % buffer.size()] += v; }

// Runs a stateful per-sample filter over a loop twice and keeps the second
// pass: the filter state at the start of the loop is then the one the end of
// the loop leaves, so the result loops without a step.
template <class Fn>
Mono processLooped(const Mono& input, Fn&& fn, int passes = 2) {
  Mono out(input.size());
  for (int p = 0; p < passes; ++p)
    for (size_t i = 0; i < input.size(); ++i) out[i] = fn(input[i]);
  return out;
}

// Scales so that the largest absolute sample is `peak`.
void normalise(std::vector<float>& samples, float peak);
// Short raised-cosine fades against clicks at the ends of one-shot sounds.
void fadeEdges(Mono& samples, double fade_in_seconds, double fade_out_seconds);

}  // namespace engine::synth

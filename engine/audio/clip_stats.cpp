/*
 * Measures a clip's levels and how well its end meets its start. measureClip makes one pass over
 * the samples for peak, RMS and bad samples, then slides a half-overlapping window along the clip,
 * with windowRms giving the level of each position. measureLoopSeam uses windowRms again to
 * compare the loudness either side of the loop point. Both functions only read the clip and keep
 * no state between calls.
 */
#include "engine/audio/clip_stats.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// RMS of frames [begin, end) over every channel.
float windowRms(const AudioClip& clip, size_t begin, size_t end) {
  double sum = 0.0;
  size_t count = 0;
  for (size_t f = begin; f < end && f < clip.frames(); ++f)
    for (int c = 0; c < clip.channels(); ++c) {
      const float s = clip.sample(f, c);
      // A NaN or infinity adds nothing but is still counted, so it weighs as silence.
      if (std::isfinite(s)) sum += double(s) * s;
      ++count;
    }
  return count ? float(std::sqrt(sum / count)) : 0.0f;
}

}  // namespace

ClipStats measureClip(const AudioClip& clip) {
  ClipStats st;
  double sum = 0.0;
  for (size_t f = 0; f < clip.frames(); ++f)
    for (int c = 0; c < clip.channels(); ++c) {
      const float s = clip.sample(f, c);
      if (!std::isfinite(s)) {
        ++st.bad_samples;
        continue;
      }
      st.peak = std::max(st.peak, std::fabs(s));
      sum += double(s) * s;
    }
  // The divisor includes bad samples: 0.5, 0.5, 0.5 and a NaN give sqrt(0.75 / 4), about 0.43.
  const size_t total = clip.frames() * size_t(clip.channels());
  st.rms = total ? float(std::sqrt(sum / total)) : 0.0f;
  const size_t window = std::max<size_t>(1, size_t(clip.sampleRate() * 0.05));
  const size_t hop = std::max<size_t>(1, window / 2);
  // A clip shorter than one window would never enter the loop below and would keep the 1e9 start
  // value as its quietest level.
  if (clip.frames() <= window) {
    st.loudest_window_rms = st.quietest_window_rms = windowRms(clip, 0, clip.frames());
    return st;
  }
  st.quietest_window_rms = 1e9f;
  // Only whole windows count, so a tail shorter than one hop can stay unmeasured.
  for (size_t f = 0; f + window <= clip.frames(); f += hop) {
    const float r = windowRms(clip, f, f + window);
    st.loudest_window_rms = std::max(st.loudest_window_rms, r);
    st.quietest_window_rms = std::min(st.quietest_window_rms, r);
  }
  return st;
}

LoopSeam measureLoopSeam(const AudioClip& clip) {
  LoopSeam seam;
  const size_t n = clip.frames();
  if (n < 4) return seam;
  double sum = 0.0;
  size_t count = 0;
  for (int c = 0; c < clip.channels(); ++c) {
    auto x = [&](size_t f) { return clip.sample(f % n, c); };
    seam.jump = std::max(seam.jump, std::fabs(x(0) - x(n - 1)));
    // Forward across the point: x[0] from x[n-2], x[n-1]; backward: x[n-1] from x[1], x[0].
    const float forward = std::fabs(x(0) - (2.0f * x(n - 1) - x(n - 2)));
    const float backward = std::fabs(x(n - 1) - (2.0f * x(0) - x(1)));
    seam.prediction_error = std::max({seam.prediction_error, forward, backward});
    for (size_t f = 2; f < n; ++f) {
      seam.largest_step = std::max(seam.largest_step, std::fabs(x(f) - x(f - 1)));
      // Straight-line prediction: after 0.1 and 0.2 it expects 0.3, so an actual 0.35 is an error
      // of 0.05.
      const float e = x(f) - (2.0f * x(f - 1) - x(f - 2));
      sum += double(e) * e;
      ++count;
    }
  }
  seam.typical_prediction_error = float(std::sqrt(sum / double(count)));
  // Capped at half the clip so that the two windows never overlap.
  const size_t w = std::min(n / 2, size_t(clip.sampleRate() * 0.02));
  const float before = windowRms(clip, n - w, n);
  const float after = windowRms(clip, 0, w);
  // After a silent end the ratio cannot be divided out: 1e9 stands for sound after silence, 1 for
  // silence on both sides.
  seam.level_ratio = before > 0.0f ? after / before : (after > 0.0f ? 1e9f : 1.0f);
  return seam;
}

}  // namespace engine

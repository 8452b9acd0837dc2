#pragma once
// Level measurements of a clip: peak, RMS, the loudest short window, bad
// samples and how well a loop joins its end to its start. Used by the tests
// of the synthesiser and by the WAV export to print a level report.
#include <cstddef>

#include "engine/audio/audio_clip.h"

namespace engine {

struct ClipStats {
  float peak = 0.0f;             // largest |sample|, 0..1
  float rms = 0.0f;              // over the whole clip, all channels
  float loudest_window_rms = 0.0f;  // RMS of the loudest 50 ms window
  float quietest_window_rms = 0.0f; // RMS of the quietest 50 ms window
  size_t bad_samples = 0;        // NaN or infinite (float clips)
};

ClipStats measureClip(const AudioClip& clip);

// How a loop joins: the step from the last frame to the first compared with
// the steps inside the clip, and the loudness either side of the loop point.
// A smooth signal is well predicted by the straight line through its last
// two samples; a cut is not. So the prediction error across the loop point is
// compared with the typical one inside the clip (noisy sounds have large
// errors everywhere, tones tiny ones).
struct LoopSeam {
  float jump = 0.0f;              // |first - last| (largest over channels)
  float largest_step = 0.0f;      // largest |x[i] - x[i-1]| inside the clip
  float prediction_error = 0.0f;  // at the loop point, both ways, largest over channels
  float typical_prediction_error = 0.0f;  // RMS inside the clip
  float level_ratio = 1.0f;  // RMS of the 20 ms after the start / of the 20 ms before the end
};

LoopSeam measureLoopSeam(const AudioClip& clip);

}  // namespace engine

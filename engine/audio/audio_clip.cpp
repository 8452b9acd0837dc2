/*
 * Builds clips from float or 16-bit samples and reads them back in either form. Each factory
 * checks the layout, trims the data to whole frames and fills just one of the two sample vectors;
 * format_ tells the readers which one. Quantising goes through the 16-bit factory, so it follows
 * the same rules.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Logs the reason and returns false on a bad layout, which makes the factories return null.
// Passing also makes their division by the channel count safe from zero.
bool validLayout(const std::string& name, int channels, int sample_rate) {
  if (channels == 1 || channels == 2) {
    if (sample_rate > 0) return true;
    Log::error("AudioClip '" + name + "': sample rate must be positive, got " +
               std::to_string(sample_rate));
    return false;
  }
  Log::error("AudioClip '" + name + "': only mono and stereo clips are supported, got " +
             std::to_string(channels) + " channels");
  return false;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::fromFloat(std::string name, int channels,
                                                      int sample_rate,
                                                      std::vector<float> interleaved) {
  if (!validLayout(name, channels, sample_rate)) return nullptr;
  // The constructor is private, so make_shared could not call it. The clip is writable only in
  // here; callers get it as const.
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->sample_rate_ = sample_rate;
  clip->format_ = SampleFormat::Float32;
  // Integer division rounds down: 7 stereo samples give 3 frames, and the resize keeps 6 samples.
  clip->frames_ = interleaved.size() / size_t(channels);
  interleaved.resize(clip->frames_ * size_t(channels));  // drop a partial last frame
  clip->float_ = std::move(interleaved);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::fromPcm16(std::string name, int channels,
                                                      int sample_rate,
                                                      std::vector<int16_t> interleaved) {
  if (!validLayout(name, channels, sample_rate)) return nullptr;
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->channels_ = channels;
  clip->sample_rate_ = sample_rate;
  clip->format_ = SampleFormat::Int16;
  clip->frames_ = interleaved.size() / size_t(channels);
  interleaved.resize(clip->frames_ * size_t(channels));
  clip->int16_ = std::move(interleaved);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::quantised(std::string name, int channels,
                                                      int sample_rate,
                                                      std::span<const float> interleaved,
                                                      uint32_t dither_seed) {
  std::vector<int16_t> pcm(interleaved.size());
  // A xorshift state of 0 stays 0 for ever, which would turn the dither into a constant offset, so
  // seed 0 becomes 1.
  uint32_t state = dither_seed ? dither_seed : 1;
  auto uniform = [&state] {  // xorshift32, -0.5..0.5
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state) * (1.0f / 4294967296.0f) - 0.5f;
  };
  for (size_t i = 0; i < interleaved.size(); ++i) {
    // Triangular dither of +-1 LSB hides the quantisation steps of quiet tails.
    const float x = interleaved[i] * 32767.0f + uniform() + uniform();
    // Dither can push a full-scale sample out of range: 1.0 with +0.8 rounds to 32768, which does
    // not fit in int16_t. The lower limit is -32767 so that sample(), which divides by 32767,
    // gives back no less than -1.
    pcm[i] = int16_t(std::clamp(std::lround(x), -32767l, 32767l));
  }
  return fromPcm16(std::move(name), channels, sample_rate, std::move(pcm));
}

float AudioClip::sample(size_t frame, int channel) const {
  // The channel is clamped, so asking a mono clip for channel 1 reads channel 0. A frame past the
  // end reads as silence.
  const size_t i = frame * size_t(channels_) + size_t(std::clamp(channel, 0, channels_ - 1));
  if (format_ == SampleFormat::Float32) return i < float_.size() ? float_[i] : 0.0f;
  return i < int16_.size() ? float(int16_[i]) * (1.0f / 32767.0f) : 0.0f;
}

const void* AudioClip::data() const {
  return format_ == SampleFormat::Float32 ? static_cast<const void*>(float_.data())
                                          : static_cast<const void*>(int16_.data());
}

// Bytes, not samples: 3 stereo frames take 12 bytes as 16-bit and 24 as float.
size_t AudioClip::byteSize() const {
  return format_ == SampleFormat::Float32 ? float_.size() * sizeof(float)
                                          : int16_.size() * sizeof(int16_t);
}

}  // namespace engine

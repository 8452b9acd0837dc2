#pragma once
// Audio clips: immutable PCM sound data (mono or stereo, 16-bit integer or
// 32-bit float samples, interleaved) with its sample rate. Clips are shared:
// the clip library, the sources that play them and the audio device's buffer
// cache hold them through shared_ptr.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class SampleFormat { Int16, Float32 };

class AudioClip {
 public:
  // `interleaved` holds frames * channels samples. Float samples are -1..1.
  static std::shared_ptr<const AudioClip> fromFloat(std::string name, int channels,
                                                    int sample_rate,
                                                    std::vector<float> interleaved);
  static std::shared_ptr<const AudioClip> fromPcm16(std::string name, int channels,
                                                    int sample_rate,
                                                    std::vector<int16_t> interleaved);
  // Quantises float samples to 16 bits (with a seeded triangular dither, so
  // the result is the same on every run). Halves the memory of a float clip.
  static std::shared_ptr<const AudioClip> quantised(std::string name, int channels,
                                                    int sample_rate,
                                                    std::span<const float> interleaved,
                                                    uint32_t dither_seed = 1);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sample_rate_; }  // Hz
  size_t frames() const { return frames_; }
  double length() const { return sample_rate_ > 0 ? double(frames_) / sample_rate_ : 0.0; }  // s
  SampleFormat format() const { return format_; }

  // One sample as a float in -1..1, whatever the storage.
  float sample(size_t frame, int channel) const;
  // Raw interleaved storage, for uploading to the device.
  const void* data() const;
  size_t byteSize() const;

 private:
  AudioClip() = default;
  std::string name_;
  int channels_ = 1;
  int sample_rate_ = 44100;
  size_t frames_ = 0;
  SampleFormat format_ = SampleFormat::Float32;
  std::vector<float> float_;
  std::vector<int16_t> int16_;
};

}  // namespace engine

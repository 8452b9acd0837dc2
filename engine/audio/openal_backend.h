#pragma once
// OpenAL Soft: the system's sound device, or a loopback device that mixes into
// memory only when advance() asks (headless runs and tests: deterministic,
// driven by the frame time, and what was mixed can be inspected).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/backend.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
 public:
  // Null with `error` set when the device or its context cannot be made.
  static std::unique_ptr<OpenAlBackend> open(bool loopback, int max_voices, std::string& error);
  ~OpenAlBackend() override;

  AudioDeviceKind kind() const override {
    return loopback_ ? AudioDeviceKind::Loopback : AudioDeviceKind::Device;
  }
  std::string description() const override { return description_; }
  VoiceId start(const std::shared_ptr<const AudioClip>& clip, const VoiceSettings& settings,
                double offset, bool paused) override;
  void stop(VoiceId voice) override;
  void apply(VoiceId voice, const VoiceSettings& settings) override;
  void setPaused(VoiceId voice, bool paused) override;
  void seek(VoiceId voice, double offset) override;
  VoiceState state(VoiceId voice) const override;
  double offset(VoiceId voice) const override;
  int maxVoices() const override { return max_voices_; }
  void setListener(const ListenerSettings& listener) override;
  void advance(double seconds) override;
  void suspend(bool suspended) override;
  const std::vector<float>& lastMix() const override { return mix_; }
  int mixRate() const override { return loopback_ ? kLoopbackRate : 0; }

  static constexpr int kLoopbackRate = 44100;  // Hz, stereo float

 private:
  OpenAlBackend() = default;
  struct Voice {
    unsigned source = 0;  // AL source name, 0 until first used
    bool used = false;
    std::shared_ptr<const AudioClip> clip;
    bool paused = false;  // asked by the caller
    bool frozen = false;  // pitch 0: held where it is, silent, still "playing"
  };
  void syncPause(Voice& v);
  void makeCurrent() const;
  unsigned bufferFor(const std::shared_ptr<const AudioClip>& clip);
  Voice* find(VoiceId voice);
  const Voice* find(VoiceId voice) const;
  void applyTo(unsigned source, const VoiceSettings& settings);

  void* device_ = nullptr;   // ALCdevice* (kept out of this header)
  void* context_ = nullptr;  // ALCcontext*
  bool loopback_ = false;
  bool suspended_ = false;
  int max_voices_ = 0;
  std::string description_;
  void* render_ = nullptr;  // alcRenderSamplesSOFT
  void* pause_device_ = nullptr;   // alcDevicePauseSOFT
  void* resume_device_ = nullptr;  // alcDeviceResumeSOFT
  std::vector<Voice> voices_;  // VoiceId = index + 1
  struct Buffer {
    unsigned name = 0;
    std::shared_ptr<const AudioClip> clip;  // keeps the key alive
  };
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  std::vector<float> mix_;
  double mix_carry_ = 0.0;  // frames owed to the next advance()
};

}  // namespace engine

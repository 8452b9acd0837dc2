#pragma once
// The silent backend: nothing is mixed, but every voice keeps its clock, so
// playback positions, the end of one-shots and loops behave as on a device.
#include <vector>

#include "engine/audio/backend.h"

namespace engine {

class NullAudioBackend final : public AudioBackend {
 public:
  explicit NullAudioBackend(int max_voices);
  AudioDeviceKind kind() const override { return AudioDeviceKind::Null; }
  std::string description() const override { return "silent (no mixing)"; }
  VoiceId start(const std::shared_ptr<const AudioClip>& clip, const VoiceSettings& settings,
                double offset, bool paused) override;
  void stop(VoiceId voice) override;
  void apply(VoiceId voice, const VoiceSettings& settings) override;
  void setPaused(VoiceId voice, bool paused) override;
  void seek(VoiceId voice, double offset) override;
  VoiceState state(VoiceId voice) const override;
  double offset(VoiceId voice) const override;
  int maxVoices() const override { return int(voices_.size()); }
  void setListener(const ListenerSettings&) override {}
  void advance(double seconds) override;
  void suspend(bool) override {}

 private:
  struct Voice {
    bool used = false;
    std::shared_ptr<const AudioClip> clip;
    VoiceSettings settings;
    VoiceState state = VoiceState::Stopped;
    double offset = 0.0;  // s
  };
  Voice* find(VoiceId voice);
  const Voice* find(VoiceId voice) const;
  std::vector<Voice> voices_;  // VoiceId = index + 1
};

}  // namespace engine

#pragma once
// The audio system: owns the sound output (device, loopback or silent), the
// voices of every audio source, the active listener and the master volume.
// Once a frame, after the late updates, it moves voices and the listener to
// their objects, applies changed source settings, lets the loopback mixer
// catch up with the frame time and frees voices that have finished.
//
// What played is kept for tests, scripts and the trace: history() lists the
// last plays (clip, object, time, volume, pitch), voices() what sounds now.
// With a trace sink set on the world every play is also an "audio" event, and
// AudioSource::stop() on a source that was sounding an "audio_stop" event
// (deactivation and destruction stop through it too).
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/audio/backend.h"
#include "engine/audio/clip_library.h"
#include "engine/core/handle.h"
#include "engine/core/system.h"

namespace engine {

class AudioSource;
class AudioListener;

struct AudioOptions {
  AudioDeviceKind device = AudioDeviceKind::Auto;
  int max_voices = 64;       // sounds at once; a play beyond it is dropped with a warning
  bool warm_up_clips = true;  // synthesise the game's clips on a worker thread at install
};

// One play of a clip.
struct PlayRecord {
  std::string clip;    // clip name
  std::string object;  // object path of the source
  uint64_t frame = 0;
  double time = 0.0;   // unscaled s of the world
  float volume = 1.0f;  // of the source, times the one-shot scale
  float pitch = 1.0f;
  bool loop = false;
  bool one_shot = false;
};

// A voice sounding (or paused) now.
struct VoiceInfo {
  std::string clip;
  std::string object;
  double position = 0.0;  // s into the clip
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool one_shot = false;
  bool paused = false;   // by the game (pause()), not by the background
  bool spatial = false;
  Vec3 world_position{0.0f};
  double started_at = 0.0;  // unscaled s
};

class AudioSystem final : public System {
 public:
  explicit AudioSystem(const AudioOptions& options = {});
  ~AudioSystem() override;

  AudioDeviceKind deviceKind() const { return backend_->kind(); }
  std::string deviceDescription() const { return backend_->description(); }
  AudioBackend& backend() { return *backend_; }

  // Master volume 0..1, over every source.
  void setMasterVolume(float volume);
  float masterVolume() const { return master_volume_; }
  // True while the application is in the background: voices are paused and
  // the output is muted.
  bool inBackground() const { return background_; }

  // The listener whose pose is used: the last enabled one; null when there is
  // none (the listener then stays at the origin facing +Z).
  AudioListener* activeListener() const;
  Vec3 listenerPosition() const { return listener_.position; }

  // --- what plays --------------------------------------------------------
  const std::deque<PlayRecord>& history() const { return history_; }
  void clearHistory() { history_.clear(); }
  int playCount(std::string_view clip) const;  // plays of the clip in the history
  std::vector<VoiceInfo> voices() const;
  bool isClipPlaying(std::string_view clip) const;
  size_t voiceCount() const { return voices_.size(); }
  // Loopback only: what was mixed in the last frame (stereo floats) and its peak.
  const std::vector<float>& lastMix() const { return backend_->lastMix(); }
  float lastMixPeak() const;
  static constexpr size_t kHistoryLength = 256;

  // --- System ------------------------------------------------------------
  void afterLateUpdate(World& world) override;
  void applicationPause(World& world, bool paused) override;
  void sceneUnloading(World& world) override {}

 private:
  friend class AudioSource;
  friend class AudioListener;

  struct Voice {
    VoiceId id = 0;
    Handle<AudioSource> owner;
    AudioSource* source = nullptr;  // same as owner while it lives
    std::shared_ptr<const AudioClip> clip;
    bool one_shot = false;
    float volume_scale = 1.0f;
    bool game_paused = false;
    bool app_paused = false;
    double started_at = 0.0;
    VoiceSettings applied;
    uint64_t transform_version = ~0ull;
  };

  // Used by AudioSource.
  void attach(AudioSource* source);
  void detach(AudioSource* source);
  VoiceId startVoice(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool one_shot,
                     float volume_scale, double offset);
  void stopVoice(VoiceId id);
  void stopVoicesOf(const AudioSource& source);
  void pauseVoicesOf(const AudioSource& source, bool paused);
  bool anyVoicePlaying(const AudioSource& source) const;
  bool voicePaused(VoiceId id) const;
  bool voiceSounding(VoiceId id) const;  // playing, or held only by the background
  double voiceOffset(VoiceId id) const;
  void seekVoice(VoiceId id, double offset);
  void refreshVoicesOf(AudioSource& source);  // settings changed
  VoiceSettings settingsFor(const AudioSource& source, const Voice& voice) const;
  Voice* findVoice(VoiceId id);
  const Voice* findVoice(VoiceId id) const;

  // Used by AudioListener.
  void listenerEnabled(AudioListener* listener);
  void listenerDisabled(AudioListener* listener);
  void updateListener();

  std::unique_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;
  std::unordered_set<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;  // enable order; the last one is active
  ListenerSettings listener_;
  float master_volume_ = 1.0f;
  bool background_ = false;
  std::deque<PlayRecord> history_;
  double last_voice_warning_ = -1e9;
};

}  // namespace engine

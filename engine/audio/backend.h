#pragma once
// The sound output under the audio system: a real OpenAL Soft device, OpenAL
// Soft's loopback device (mixes into memory when the game asks: headless runs
// and tests), or a silent tracker that mixes nothing but keeps every voice's
// clock. The audio system owns one and talks to it through this interface;
// behaviours never see it.
//
// A voice is one playing instance of a clip (an audio source's clip, or one of
// its one-shots). Positions are in the engine's frame (+X right, +Y up,
// +Z forward); the backend converts them to its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine {

enum class AudioDeviceKind {
  Auto,      // the system's sound device, else loopback, else null
  Device,    // the system's sound device (falls back like Auto when none opens)
  Loopback,  // OpenAL Soft mixing into memory, driven by advance()
  Null,      // no mixing; voices keep their clocks
};

const char* audioDeviceKindName(AudioDeviceKind kind);

using VoiceId = uint32_t;  // 0 is "none"

enum class VoiceState { Stopped, Playing, Paused };

struct VoiceSettings {
  float gain = 1.0f;   // 0..1
  float pitch = 1.0f;  // playback rate, > 0
  bool loop = false;
  bool spatial = false;          // false: plays at the listener, no distance
  Vec3 position{0.0f};           // world position when spatial
  float min_distance = 1.0f;     // m: full volume closer than this
  float max_distance = 500.0f;   // m: no further attenuation beyond this
  float rolloff = 1.0f;          // 0..1: how much distance attenuates
  bool operator==(const VoiceSettings&) const = default;
};

struct ListenerSettings {
  Vec3 position{0.0f};
  Vec3 forward = kForward;
  Vec3 up = kUp;
  float gain = 1.0f;  // master volume, 0 while muted
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual AudioDeviceKind kind() const = 0;
  virtual std::string description() const = 0;

  // Starts `clip` at `offset` seconds with `settings` (paused right away when
  // `paused`). Returns 0 when no voice is free.
  virtual VoiceId start(const std::shared_ptr<const AudioClip>& clip, const VoiceSettings& settings,
                        double offset, bool paused) = 0;
  virtual void stop(VoiceId voice) = 0;  // frees the voice
  virtual void apply(VoiceId voice, const VoiceSettings& settings) = 0;
  virtual void setPaused(VoiceId voice, bool paused) = 0;
  virtual void seek(VoiceId voice, double offset) = 0;
  // Stopped once a one-shot has played to its end.
  virtual VoiceState state(VoiceId voice) const = 0;
  virtual double offset(VoiceId voice) const = 0;  // s into the clip
  virtual int maxVoices() const = 0;

  virtual void setListener(const ListenerSettings& listener) = 0;
  // Moves the clocks of the memory-driven kinds by `seconds` (the device
  // keeps its own time and ignores it).
  virtual void advance(double seconds) = 0;
  // The application goes to / comes back from the background: a device
  // stops its output stream.
  virtual void suspend(bool suspended) = 0;

  // What the loopback device mixed in the last advance(): interleaved stereo
  // floats at mixRate(). Empty for the other kinds.
  virtual const std::vector<float>& lastMix() const;
  virtual int mixRate() const { return 0; }
};

// Opens the wanted kind, falling back (with a warning in the log) down the
// list device -> loopback -> null when one cannot be opened. Never null.
std::unique_ptr<AudioBackend> openAudioBackend(AudioDeviceKind kind, int max_voices);

}  // namespace engine

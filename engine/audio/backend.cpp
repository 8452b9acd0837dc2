/*
 * Opens the sound output, trying the wanted kind first and ending at a silent backend, so that the
 * caller gets an object in every case.
 */
#include "engine/audio/backend.h"

#include "engine/audio/null_backend.h"
#include "engine/audio/openal_backend.h"
#include "engine/core/log.h"

namespace engine {

const char* audioDeviceKindName(AudioDeviceKind kind) {
  switch (kind) {
    case AudioDeviceKind::Auto: return "auto";
    case AudioDeviceKind::Device: return "device";
    case AudioDeviceKind::Loopback: return "loopback";
    case AudioDeviceKind::Null: return "null";
  }
  return "?";
}

const std::vector<float>& AudioBackend::lastMix() const {
  // Static because a reference is returned, which must stay valid after the call.
  static const std::vector<float> kNone;
  return kNone;
}

std::unique_ptr<AudioBackend> openAudioBackend(AudioDeviceKind kind, int max_voices) {
  std::string error;
  if (kind == AudioDeviceKind::Auto || kind == AudioDeviceKind::Device) {
    if (auto b = OpenAlBackend::open(false, max_voices, error)) return b;
    Log::warning("audio: " + error + "; mixing into memory instead (no sound is heard)");
  }
  // Reached directly for Loopback, and for Auto and Device once opening the real device has
  // failed.
  if (kind != AudioDeviceKind::Null) {
    if (auto b = OpenAlBackend::open(true, max_voices, error)) return b;
    Log::warning("audio: " + error + "; audio runs silent (what plays is still tracked)");
  }
  return std::make_unique<NullAudioBackend>(max_voices);
}

}  // namespace engine

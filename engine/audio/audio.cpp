/*
 * Puts one audio system in a world and picks its output device. The headless overload only builds
 * the options, then hands them to the other, which does the work.
 */
#include "engine/audio/audio.h"

#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

AudioSystem& installAudio(World& world, const AudioOptions& options) {
  // A second call changes nothing: its options are ignored and no new warm-up starts.
  if (AudioSystem* existing = world.system<AudioSystem>()) return *existing;
  AudioSystem& system = world.addSystem<AudioSystem>(options);
  if (options.warm_up_clips) AudioClipLibrary::instance().warmUpAsync();
  return system;
}

void installAudio(World& world, bool headless) {
  AudioOptions options;
  options.device = headless ? AudioDeviceKind::Loopback : AudioDeviceKind::Auto;
  // Read after the headless choice so that it wins over it; an unknown value keeps that choice.
  if (const char* env = std::getenv("STREETHEAT_AUDIO_DEVICE")) {
    const std::string v = env;
    if (v == "device")
      options.device = AudioDeviceKind::Device;
    else if (v == "loopback")
      options.device = AudioDeviceKind::Loopback;
    else if (v == "null")
      options.device = AudioDeviceKind::Null;
    else
      Log::warning("STREETHEAT_AUDIO_DEVICE='" + v + "' is not device, loopback or null; ignored");
  }
  installAudio(world, options);
}

}  // namespace engine

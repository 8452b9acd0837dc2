#pragma once
// A small world with the audio system on a chosen backend, and test clips
// made in code (a sine tone of known length), so the tests of sources do not
// depend on the synthesiser.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace test {

constexpr float kFrame = 1.0f / 60.0f;  // s: 735 frames of the 44.1 kHz mixer

// A mono sine clip at 44.1 kHz.
inline engine::AudioClipRef toneClip(const char* name, double seconds, float hz = 440.0f, float level = 0.5f) {
  const size_t n = size_t(seconds * 44100.0 + 0.5);
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = level * std::sin(2.0f * 3.14159265f * hz * float(i) / 44100.0f);
  return engine::AudioClipRef(engine::AudioClip::fromFloat(name, 1, 44100, std::move(s)));
}

class AudioWorld {
 public:
  explicit AudioWorld(engine::AudioDeviceKind kind, int max_voices = 64) {
    engine::Log::setEcho(false);
    engine::AudioOptions o;
    o.device = kind;
    o.max_voices = max_voices;
    o.warm_up_clips = false;
    audio = &engine::installAudio(world, o);
  }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }
  engine::AudioSource* source(const char* name, const engine::AudioClipRef& clip, bool play_on_awake = false) {
    engine::Object* o = world.createObject(name);
    auto* s = o->addComponent<engine::AudioSource>();
    s->play_on_awake = play_on_awake;
    s->clip = clip;
    return s;
  }

  engine::World world;
  engine::AudioSystem* audio = nullptr;
};

// Root-mean-square of one channel (0 left, 1 right) of interleaved stereo.
inline float channelRms(const std::vector<float>& mix, int channel) {
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = size_t(channel); i < mix.size(); i += 2, ++n) sum += double(mix[i]) * mix[i];
  return n ? float(std::sqrt(sum / double(n))) : 0.0f;
}

}  // namespace test

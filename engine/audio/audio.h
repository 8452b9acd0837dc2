#pragma once
// engine/audio: audio clips (synthesised at start-up, by name), audio sources
// and listeners on scene objects, on OpenAL Soft.
//
//   engine::installAudio(world, headless);            // once, at start-up
//   auto* src = obj->addComponent<engine::AudioSource>();
//   src->playOneShot(engine::AudioClipLibrary::instance().find("click"));
//
// Headless runs (and tests) mix into memory with OpenAL Soft's loopback
// device, driven by the frame time, so what plays when is the same on every
// run; when no sound device opens the game falls back to it with a warning.
// The environment variable STREETHEAT_AUDIO_DEVICE (device, loopback, null)
// overrides the choice.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"

namespace engine {

class World;

// Adds the audio system to `world` (the sound device, or the loopback mixer
// when headless) and starts synthesising the game's clips on a worker thread.
void installAudio(World& world, bool headless);
// The same with every option; returns the world's audio system (an existing
// one is kept and returned).
AudioSystem& installAudio(World& world, const AudioOptions& options);

}  // namespace engine

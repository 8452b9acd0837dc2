/*
 * Plays clips from a scene object by asking the audio system for voices. play() keeps its voice in
 * voice_, which time, seeking and clip changes act on; one-shots are started without being kept,
 * and are reached only by the calls that address all voices of the source. The source attaches
 * itself to the system on first use, and detaches when destroyed. Setters store the value first
 * and then have the system refresh voices from the fields.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine {

ENGINE_REGISTER(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("pitch", &AudioSource::pitch);
  t.field("loop", &AudioSource::loop);
  t.field("play_on_awake", &AudioSource::play_on_awake);
  t.field("mute", &AudioSource::mute);
  t.field("spatial_blend", &AudioSource::spatial_blend);
  t.field("min_distance", &AudioSource::min_distance);
  t.field("max_distance", &AudioSource::max_distance);
  t.method("Play", &AudioSource::play);
  t.method("Stop", &AudioSource::stop);
  t.method("Pause", &AudioSource::pause);
  t.method("UnPause", &AudioSource::unPause);
}

// Attaches on first need and returns system_ rather than the system found, so it counts on
// attach() to set that member.
AudioSystem* AudioSource::system() {
  if (system_) return system_;
  if (!gameObject()) return nullptr;
  if (AudioSystem* s = world().system<AudioSystem>()) {
    s->attach(this);
    return system_;
  }
  if (!warned_) {
    warned_ = true;
    Log::warning("AudioSource on '" + object().path() +
                 "': the world has no audio system (call engine::installAudio at start-up); "
                 "nothing plays");
  }
  return nullptr;
}

// Unlike the non-const version this never attaches, so it is null until something else has.
const AudioSystem* AudioSource::system() const { return system_; }

void AudioSource::play() {
  AudioSystem* sys = system();
  if (!sys) return;
  if (!isActiveAndEnabled()) {
    // The warned_ flag is shared by every warning in this file: a source warns once in all,
    // whatever the later reasons, so a call repeated each frame cannot flood the log.
    if (!std::exchange(warned_, true))
      Log::warning("AudioSource on '" + object().path() +
                   "': play() on an inactive or disabled source; nothing plays");
    return;
  }
  // Tested before the clip and the restart below, since a paused voice must resume where it was
  // and not begin again.
  if (voice_ && sys->voicePaused(voice_)) {  // held by pause(): carry on from there
    unPause();
    return;
  }
  std::shared_ptr<const AudioClip> pcm = clip.shared();
  if (!pcm) {
    if (!std::exchange(warned_, true))
      Log::warning("AudioSource on '" + object().path() + "': play() without a clip");
    return;
  }
  // A source has one main voice, so playing again cuts it off and starts over.
  if (voice_) sys->stopVoice(voice_);
  voice_ = sys->startVoice(*this, std::move(pcm), false, 1.0f, start_time_);
  // The start offset set by setTime() serves one play(); the next starts at 0.
  start_time_ = 0.0f;
}

void AudioSource::playOneShot(const AudioClipRef& one_shot, float volume_scale) {
  AudioSystem* sys = system();
  if (!sys) return;
  std::shared_ptr<const AudioClip> pcm = one_shot.shared();
  if (!pcm || !isActiveAndEnabled()) {
    if (!std::exchange(warned_, true))
      Log::warning("AudioSource on '" + object().path() + "': " +
                   (pcm ? "playOneShot() on an inactive or disabled source"
                        : "playOneShot() without a clip") + "; nothing plays");
    return;
  }
  // The voice is not stored, so one-shots overlap each other and the main voice.
  sys->startVoice(*this, std::move(pcm), true, volume_scale, 0.0);
}

void AudioSource::stop() {
  start_time_ = 0.0f;
  // Read before the voices are stopped, as afterwards it could no longer tell whether there was
  // anything to trace.
  const bool was_playing = isPlaying();
  if (system_) system_->stopVoicesOf(*this);
  voice_ = 0;
  // Starts are traced where voices start (AudioSystem::startVoice).
  if (was_playing && gameObject())
    if (TraceSink* trace = world().trace())
      trace->event("audio_stop", {{"clip", clip.name()},
                                  {"object", object().path()}});
}

void AudioSource::pause() {
  if (system_) system_->pauseVoicesOf(*this, true);
}

void AudioSource::unPause() {
  if (system_) system_->pauseVoicesOf(*this, false);
}

bool AudioSource::isPlaying() const { return system_ && system_->anyVoicePlaying(*this); }

bool AudioSource::isPaused() const { return system_ && voice_ && system_->voicePaused(voice_); }

// Without a voice this is the offset the next play() will start from.
float AudioSource::time() const {
  if (system_ && voice_) return float(system_->voiceOffset(voice_));
  return start_time_;
}

void AudioSource::setTime(float seconds) {
  seconds = std::max(0.0f, seconds);
  // Limits the time to the clip: 5 s in a 3 s clip becomes 3. With no clip only the lower bound of
  // 0 holds.
  if (const AudioClip* c = clip.get()) seconds = std::min(seconds, float(c->length()));
  if (system_ && voice_)
    system_->seekVoice(voice_, seconds);
  else
    start_time_ = seconds;
}

void AudioSource::setClip(const AudioClipRef& new_clip) {
  // Setting the same clip again leaves it playing. A different one stops the main voice but not
  // the one-shots, and does not start by itself.
  if (new_clip == clip) return;
  clip = new_clip;
  start_time_ = 0.0f;
  if (system_ && voice_) system_->stopVoice(voice_);
  voice_ = 0;
}

void AudioSource::setVolume(float v) {
  volume = v;
  if (system_) system_->refreshVoicesOf(*this);
}

void AudioSource::setPitch(float p) {
  pitch = p;
  if (system_) system_->refreshVoicesOf(*this);
}

void AudioSource::setLoop(bool l) {
  loop = l;
  if (system_) system_->refreshVoicesOf(*this);
}

void AudioSource::setMute(bool m) {
  mute = m;
  if (system_) system_->refreshVoicesOf(*this);
}

void AudioSource::setSpatialBlend(float b) {
  spatial_blend = b;
  if (system_) system_->refreshVoicesOf(*this);
}

void AudioSource::onEnable() {
  if (play_on_awake && clip) play();
}

// Stops rather than pauses, so enabling the source again does not resume the sound; it starts
// afresh if play_on_awake is set.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
  stop();
  if (system_) system_->detach(this);
}

// Detaches here too if system_ is still set, so that the system is not left holding a pointer to a
// dead source.
AudioSource::~AudioSource() {
  if (system_) system_->detach(this);
}

}  // namespace engine

/*
 * Keeps the list of playing voices above an AudioBackend and brings it in line with the audio
 * sources once a frame. Sources get voices from startVoice(), which also records the play; a
 * source's voice_ is an id into this list and is reset wherever that voice is dropped.
 * afterLateUpdate() places the listener, syncs voice settings, advances the clock and then sweeps
 * finished voices, in that order. Pauses by the game and by the application are separate flags on
 * a voice, so ending one does not release the other.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine {

AudioSystem::AudioSystem(const AudioOptions& options)
    : backend_(openAudioBackend(options.device, options.max_voices)) {
  Log::info("audio: " + backend_->description());
  updateListener();
}

AudioSystem::~AudioSystem() {
  // This needs the backend, which is still alive here because members are destroyed only after the
  // destructor body.
  for (Voice& v : voices_) backend_->stop(v.id);
  voices_.clear();
  // Sources and listeners that outlive the system must not call back into it.
  for (AudioSource* s : sources_) {
    s->system_ = nullptr;
    s->voice_ = 0;
  }
  for (AudioListener* l : listeners_) l->system_ = nullptr;
}

void AudioSystem::setMasterVolume(float volume) {
  master_volume_ = std::clamp(volume, 0.0f, 1.0f);
  updateListener();
}

// Searches from the most recently enabled listener backwards. If A and then B were enabled and B
// is inactive now, A is returned.
AudioListener* AudioSystem::activeListener() const {
  for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
    if ((*it)->isActiveAndEnabled()) return *it;
  return nullptr;
}

void AudioSystem::updateListener() {
  ListenerSettings l;
  if (const AudioListener* active = activeListener()) {
    const Object& o = active->object();
    l.position = o.position();
    l.forward = o.forward();
    l.up = o.up();
  }
  // Master volume and background muting travel as listener gain, so neither changes the settings
  // of a single voice.
  l.gain = background_ ? 0.0f : master_volume_;
  listener_ = l;
  backend_->setListener(l);
}

void AudioSystem::listenerEnabled(AudioListener* listener) {
  // Erasing first moves a listener that is already listed to the end instead of listing it twice.
  std::erase(listeners_, listener);
  listeners_.push_back(listener);
  listener->system_ = this;
}

void AudioSystem::listenerDisabled(AudioListener* listener) {
  std::erase(listeners_, listener);
  listener->system_ = nullptr;
}

// --- voices ---------------------------------------------------------------------

void AudioSystem::attach(AudioSource* source) {
  // The set holds a source once however often it attaches; the destructor walks it to clear the
  // back pointers.
  sources_.insert(source);
  source->system_ = this;
}

void AudioSystem::detach(AudioSource* source) {
  // Voices go first, so that no Voice::source still points at a source that has been detached.
  stopVoicesOf(*source);
  sources_.erase(source);
  source->system_ = nullptr;
}

// The returned pointer goes into a vector and is valid only until a voice is added or erased.
AudioSystem::Voice* AudioSystem::findVoice(VoiceId id) {
  if (id == 0) return nullptr;
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

const AudioSystem::Voice* AudioSystem::findVoice(VoiceId id) const {
  return const_cast<AudioSystem*>(this)->findVoice(id);
}

VoiceSettings AudioSystem::settingsFor(const AudioSource& s, const Voice& v) const {
  VoiceSettings out;
  out.gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * std::max(0.0f, v.volume_scale);
  out.pitch = s.pitch;
  // One-shots ignore the source's loop flag; a looping one would not reach its end and be freed.
  out.loop = !v.one_shot && s.loop;
  out.spatial = s.spatial_blend > 0.0f;
  // A voice that is not spatial keeps the default position and distances, so moving its object
  // does not make its settings differ and causes no backend call.
  if (out.spatial) {
    out.position = s.object().position();
    out.min_distance = s.min_distance;
    out.max_distance = s.max_distance;
    // A partly 3D source is attenuated partly by distance (panning stays full).
    out.rolloff = std::clamp(s.spatial_blend, 0.0f, 1.0f);
  }
  return out;
}

// Returns the new voice's id, or 0 when the backend has none free. The source's voice_ is not set
// here, so the caller must store the id if it is to be tracked.
VoiceId AudioSystem::startVoice(AudioSource& source, std::shared_ptr<const AudioClip> clip,
                                bool one_shot, float volume_scale, double offset) {
  World& world = source.world();
  Voice v;
  v.owner = Handle<AudioSource>(&source);
  v.source = &source;
  v.clip = std::move(clip);
  v.one_shot = one_shot;
  v.volume_scale = volume_scale;
  v.app_paused = background_;  // a play while in the background waits for the return
  v.started_at = world.time().unscaledTime;
  // settingsFor() reads one_shot and volume_scale, so both must be filled in before this.
  v.applied = settingsFor(source, v);
  v.id = backend_->start(v.clip, v.applied, offset, background_);
  if (!v.id) {
    // Rate-limited: a crowd of sources asking at once gives one line a second.
    if (world.time().unscaledTime - last_voice_warning_ >= 1.0) {
      last_voice_warning_ = world.time().unscaledTime;
      Log::warning("audio: no free voice for '" + v.clip->name() + "' on '" + source.object().path() +
                   "' (" + std::to_string(voices_.size()) + " sounding, at most " +
                   std::to_string(backend_->maxVoices()) + ")");
    }
    // A refused play leaves no trace event, history record or voice behind.
    return 0;
  }
  // Volume, pitch and loop come from the applied settings, so a play on a muted source is recorded
  // with volume 0.
  PlayRecord r;
  r.clip = v.clip->name();
  r.object = source.object().path();
  r.frame = world.time().frameCount;
  r.time = v.started_at;
  r.volume = v.applied.gain;
  r.pitch = v.applied.pitch;
  r.loop = v.applied.loop;
  r.one_shot = one_shot;
  if (TraceSink* trace = world.trace())
    trace->event("audio", {{"clip", r.clip}, {"object", r.object}, {"volume", r.volume},
                           {"pitch", r.pitch}, {"loop", r.loop}, {"one_shot", r.one_shot}});
  history_.push_back(std::move(r));
  // Only the latest 256 plays are kept; the 257th pushes out the first.
  if (history_.size() > kHistoryLength) history_.pop_front();
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioSystem::stopVoice(VoiceId id) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  if (it == voices_.end()) return;
  backend_->stop(id);
  // The id is compared because the stopped voice may be a one-shot, in which case the source's own
  // clip voice must stay tracked.
  if (it->source && it->source->voice_ == id) it->source->voice_ = 0;
  voices_.erase(it);
}

// Stops the clip voice and the one-shots alike, matching them by the source's address.
void AudioSystem::stopVoicesOf(const AudioSource& source) {
  std::erase_if(voices_, [&](const Voice& v) {
    if (v.source != &source) return false;
    backend_->stop(v.id);
    return true;
  });
  if (source.voice_) const_cast<AudioSource&>(source).voice_ = 0;
}

void AudioSystem::pauseVoicesOf(const AudioSource& source, bool paused) {
  for (Voice& v : voices_) {
    if (v.source != &source || v.game_paused == paused) continue;
    // Noted even in the background, so that applicationPause() knows on return which voices must
    // stay paused.
    v.game_paused = paused;
    // In the background every voice is held anyway; it resumes on return.
    if (!background_) backend_->setPaused(v.id, paused);
  }
}

bool AudioSystem::voiceSounding(VoiceId id) const {
  const Voice* v = findVoice(id);
  // The game's pause is tested first: a voice held by both the game and the background does not
  // count as sounding.
  if (!v || v->game_paused) return false;
  return v->app_paused || backend_->state(id) == VoiceState::Playing;
}

bool AudioSystem::anyVoicePlaying(const AudioSource& source) const {
  for (const Voice& v : voices_)
    if (v.source == &source && voiceSounding(v.id)) return true;
  return false;
}

bool AudioSystem::voicePaused(VoiceId id) const {
  const Voice* v = findVoice(id);
  return v && v->game_paused;
}

double AudioSystem::voiceOffset(VoiceId id) const {
  return findVoice(id) ? backend_->offset(id) : 0.0;
}

void AudioSystem::seekVoice(VoiceId id, double offset) {
  if (findVoice(id)) backend_->seek(id, offset);
}

void AudioSystem::refreshVoicesOf(AudioSource& source) {
  for (Voice& v : voices_) {
    if (v.source != &source) continue;
    const VoiceSettings now = settingsFor(source, v);
    if (now == v.applied) continue;
    // Storing what was sent keeps the end-of-frame pass from sending the same settings again.
    backend_->apply(v.id, now);
    v.applied = now;
  }
}

// --- frame ------------------------------------------------------------------------

void AudioSystem::afterLateUpdate(World& world) {
  // Listener and voices must be placed before advance(), or the loopback device would mix this
  // frame with old positions.
  updateListener();
  // Follow the sources: positions, and fields written directly.
  std::erase_if(voices_, [&](Voice& v) {
    // The handle gives null once the source is gone, so the raw source pointer is not touched
    // here.
    AudioSource* s = v.owner.get();
    // A clip field changed by hand ends the old clip's voice.
    const bool clip_changed = s && !v.one_shot && s->clip.get() != v.clip.get();
    // One-shots are exempt from the clip check because they carry a clip of their own.
    if (!s || clip_changed) {
      backend_->stop(v.id);
      if (s && s->voice_ == v.id) s->voice_ = 0;
      return true;
    }
    const VoiceSettings now = settingsFor(*s, v);
    if (!(now == v.applied)) {
      backend_->apply(v.id, now);
      v.applied = now;
    }
    return false;
  });
  // Audio runs in real time: the pause menu (time scale 0) does not stop it.
  // In the background nothing is mixed.
  backend_->advance(background_ ? 0.0 : world.time().unscaledDeltaTime);
  // Free the voices that played to their end.
  std::erase_if(voices_, [&](const Voice& v) {
    // Held voices are skipped whatever the backend reports. Checking after advance() frees a clip
    // in the same frame in which it ends.
    if (v.game_paused || v.app_paused || backend_->state(v.id) != VoiceState::Stopped) return false;
    backend_->stop(v.id);
    if (AudioSource* s = v.owner.get(); s && s->voice_ == v.id) s->voice_ = 0;
    return true;
  });
}

void AudioSystem::applicationPause(World&, bool paused) {
  if (paused == background_) return;
  // Set before the loop and updateListener(), since the latter derives the gain from it.
  background_ = paused;
  for (Voice& v : voices_) {
    v.app_paused = paused;
    // A voice the game paused is left alone both ways: it is already held when the application
    // leaves, and must stay held when it returns.
    if (!v.game_paused) backend_->setPaused(v.id, paused);
  }
  updateListener();  // muted while away
  backend_->suspend(paused);
}

// --- inspection -------------------------------------------------------------------

int AudioSystem::playCount(std::string_view clip) const {
  // Counts only what the history still holds, so the result is at most 256 and starts over after
  // clearHistory().
  return int(std::count_if(history_.begin(), history_.end(),
                           [&](const PlayRecord& r) { return r.clip == clip; }));
}

std::vector<VoiceInfo> AudioSystem::voices() const {
  std::vector<VoiceInfo> out;
  for (const Voice& v : voices_) {
    const AudioSource* s = v.owner.get();
    // A voice whose source is gone stays in the list until the next afterLateUpdate(), so this can
    // return fewer entries than voiceCount().
    if (!s) continue;
    VoiceInfo info;
    info.clip = v.clip->name();
    info.object = s->object().path();
    info.position = backend_->offset(v.id);
    // Last applied values: a field written directly shows up here only after the end of the frame.
    info.volume = v.applied.gain;
    info.pitch = v.applied.pitch;
    info.loop = v.applied.loop;
    info.one_shot = v.one_shot;
    info.paused = v.game_paused;
    info.spatial = v.applied.spatial;
    info.world_position = s->object().position();
    info.started_at = v.started_at;
    out.push_back(std::move(info));
  }
  return out;
}

bool AudioSystem::isClipPlaying(std::string_view clip) const {
  for (const Voice& v : voices_)
    if (v.clip->name() == clip && voiceSounding(v.id)) return true;
  return false;
}

float AudioSystem::lastMixPeak() const {
  float peak = 0.0f;
  // Takes absolute values, so samples 0.2 and -0.5 give 0.5; an empty mix gives 0.
  for (float s : backend_->lastMix()) peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace engine

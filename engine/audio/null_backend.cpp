/*
 * Plays clips by arithmetic alone: each voice is a slot holding a clip, its settings and a
 * position in seconds. start fills the first free slot, advance moves the playing ones on, and a
 * one-shot that reaches its end turns Stopped but keeps its slot until stop is called. The other
 * calls reach a slot through find, so an id that is out of range or freed is ignored or reads as
 * stopped.
 */
#include "engine/audio/null_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {

NullAudioBackend::NullAudioBackend(int max_voices) : voices_(size_t(std::max(1, max_voices))) {}

NullAudioBackend::Voice* NullAudioBackend::find(VoiceId voice) {
  // Id 0 means no voice, which is why ids are the index plus one.
  if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].used) return nullptr;
  return &voices_[voice - 1];
}

const NullAudioBackend::Voice* NullAudioBackend::find(VoiceId voice) const {
  return const_cast<NullAudioBackend*>(this)->find(voice);
}

VoiceId NullAudioBackend::start(const std::shared_ptr<const AudioClip>& clip,
                                const VoiceSettings& settings, double offset, bool paused) {
  if (!clip) return 0;
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (v.used) continue;
    v.used = true;
    v.clip = clip;
    v.settings = settings;
    v.state = paused ? VoiceState::Paused : VoiceState::Playing;
    v.offset = std::clamp(offset, 0.0, clip->length());
    return VoiceId(i + 1);
  }
  // With every slot taken the new sound is refused; no running voice is cut off for it.
  return 0;
}

void NullAudioBackend::stop(VoiceId voice) {
  // Resetting the slot also drops its share of the clip. The id may then be given to another
  // sound.
  if (Voice* v = find(voice)) *v = Voice{};
}

void NullAudioBackend::apply(VoiceId voice, const VoiceSettings& settings) {
  if (Voice* v = find(voice)) v->settings = settings;
}

void NullAudioBackend::setPaused(VoiceId voice, bool paused) {
  Voice* v = find(voice);
  // A voice that has played out cannot be revived by unpausing it.
  if (!v || v->state == VoiceState::Stopped) return;
  v->state = paused ? VoiceState::Paused : VoiceState::Playing;
}

void NullAudioBackend::seek(VoiceId voice, double offset) {
  if (Voice* v = find(voice)) v->offset = std::clamp(offset, 0.0, v->clip->length());
}

VoiceState NullAudioBackend::state(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->state : VoiceState::Stopped;
}

double NullAudioBackend::offset(VoiceId voice) const {
  const Voice* v = find(voice);
  return v && v->state != VoiceState::Stopped ? v->offset : 0.0;
}

void NullAudioBackend::advance(double seconds) {
  for (Voice& v : voices_) {
    if (!v.used || v.state != VoiceState::Playing) continue;
    const double length = v.clip->length();
    // A negative pitch counts as 0, which holds the position while the voice stays Playing.
    v.offset += seconds * std::max(0.0f, v.settings.pitch);
    if (v.offset < length) continue;
    if (v.settings.loop && length > 0.0) {
      // Keeps the overshoot so loops stay in time: in a 2 s clip, 1.9 s plus 0.3 s lands at 0.2 s.
      // The length test above keeps fmod from dividing by zero.
      v.offset = std::fmod(v.offset, length);
    } else {
      v.state = VoiceState::Stopped;  // played to its end; the system frees it
      v.offset = 0.0;
    }
  }
}

}  // namespace engine

#include "engine/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include "engine/core/log.h"

namespace engine {

namespace {

// The engine's frame has +Z forward (left-handed); OpenAL's is right-handed
// with -Z forward. Mirroring Z maps one onto the other.
void toAl(const Vec3& v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

constexpr float kMinPitch = 0.01f;  // below this a voice is frozen: silent
constexpr float kMaxPitch = 8.0f;

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

std::string alErrorText(ALenum e) {
  switch (e) {
    case AL_INVALID_NAME: return "invalid name";
    case AL_INVALID_ENUM: return "invalid enum";
    case AL_INVALID_VALUE: return "invalid value";
    case AL_INVALID_OPERATION: return "invalid operation";
    case AL_OUT_OF_MEMORY: return "out of memory";
    default: return "error " + std::to_string(e);
  }
}

// Without a sound device, OpenAL Soft and the ALSA library it tries write
// their own lines to standard error (each back-end that failed, ALSA's
// configuration errors); the game reports the missing device once, in its
// own words. So both are quieted before OpenAL's first call, unless the user
// asked for the library's account by setting ALSOFT_LOGLEVEL:
//   OpenAL Soft reads ALSOFT_LOGLEVEL at its first call; 0 is silent.
//   ALSA prints through a process-wide error handler; OpenAL loads the same
//   libasound.so.2 we load here, so a silent handler set now is the one it
//   meets. Where there is no ALSA (other systems) nothing is loaded.
extern "C" void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAudioLibraryLogs() {
  static const bool done = [] {
    const char* asked = std::getenv("ALSOFT_LOGLEVEL");
    if (asked && *asked) return true;
    ::setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/1);
#if defined(__linux__) && !defined(__ANDROID__)
    if (void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
      using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
      using SetHandler = int (*)(Handler);
      if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&silentAlsaError);
      // Kept loaded: the handler must stay in place while OpenAL uses ALSA.
    }
#endif
    return true;
  }();
  (void)done;
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(bool loopback, int max_voices,
                                                   std::string& error) {
  quietAudioLibraryLogs();
  auto b = std::unique_ptr<OpenAlBackend>(new OpenAlBackend());
  b->loopback_ = loopback;
  b->max_voices_ = std::clamp(max_voices, 1, 255);
  std::vector<ALCint> attrs;
  if (loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      error = "OpenAL has no loopback device (ALC_SOFT_loopback)";
      return nullptr;
    }
    auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    b->render_ = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!open_loopback || !supported || !b->render_) {
      error = "OpenAL loopback functions are missing";
      return nullptr;
    }
    b->device_ = open_loopback(nullptr);
    if (!b->device_) {
      error = "the OpenAL loopback device did not open";
      return nullptr;
    }
    if (!supported(dev(b->device_), kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      error = "the OpenAL loopback device cannot mix stereo floats";
      alcCloseDevice(dev(b->device_));
      b->device_ = nullptr;
      return nullptr;
    }
    attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
             ALC_FREQUENCY, kLoopbackRate};
    // Plain stereo panning: the same mix on every machine.
    if (alcIsExtensionPresent(dev(b->device_), "ALC_SOFT_HRTF"))
      attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
  } else {
    b->device_ = alcOpenDevice(nullptr);
    if (!b->device_) {
      error = "no sound device could be opened";
      return nullptr;
    }
    if (alcIsExtensionPresent(dev(b->device_), "ALC_SOFT_pause_device")) {
      b->pause_device_ = alcGetProcAddress(dev(b->device_), "alcDevicePauseSOFT");
      b->resume_device_ = alcGetProcAddress(dev(b->device_), "alcDeviceResumeSOFT");
    }
  }
  attrs.insert(attrs.end(), {ALC_MONO_SOURCES, b->max_voices_, 0});
  b->context_ = alcCreateContext(dev(b->device_), attrs.data());
  if (!b->context_) {
    error = "the OpenAL context could not be made";
    alcCloseDevice(dev(b->device_));
    b->device_ = nullptr;
    return nullptr;
  }
  b->makeCurrent();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0.0f);  // no velocities are given; keep pitch under the game's control
  b->voices_.resize(size_t(b->max_voices_));
  const char* name = alcGetString(dev(b->device_), ALC_DEVICE_SPECIFIER);
  b->description_ = loopback ? "OpenAL Soft loopback, 44100 Hz stereo"
                             : std::string("OpenAL device '") + (name ? name : "?") + "'";
  return b;
}

OpenAlBackend::~OpenAlBackend() {
  if (!context_) return;
  makeCurrent();
  for (Voice& v : voices_)
    if (v.source) {
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
    }
  for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.name);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(ctx(context_));
  alcCloseDevice(dev(device_));
}

void OpenAlBackend::makeCurrent() const {
  // Tests may open one world after another; each world's audio has its own context.
  if (alcGetCurrentContext() != context_) alcMakeContextCurrent(ctx(context_));
}

OpenAlBackend::Voice* OpenAlBackend::find(VoiceId voice) {
  if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].used) return nullptr;
  return &voices_[voice - 1];
}

const OpenAlBackend::Voice* OpenAlBackend::find(VoiceId voice) const {
  return const_cast<OpenAlBackend*>(this)->find(voice);
}

unsigned OpenAlBackend::bufferFor(const std::shared_ptr<const AudioClip>& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) return it->second.name;
  ALenum format;
  if (clip->format() == SampleFormat::Int16)
    format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  else
    format = clip->channels() == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
  ALuint name = 0;
  alGetError();
  alGenBuffers(1, &name);
  alBufferData(name, format, clip->data(), ALsizei(clip->byteSize()), clip->sampleRate());
  if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
    Log::error("audio clip '" + clip->name() + "' could not be given to OpenAL: " + alErrorText(e));
    alDeleteBuffers(1, &name);
    return 0;
  }
  buffers_[clip.get()] = Buffer{name, clip};
  return name;
}

void OpenAlBackend::applyTo(unsigned source, const VoiceSettings& s) {
  const bool frozen = s.pitch < kMinPitch;
  alSourcef(source, AL_GAIN, frozen ? 0.0f : std::clamp(s.gain, 0.0f, 1.0f));
  alSourcef(source, AL_PITCH, std::clamp(s.pitch, kMinPitch, kMaxPitch));
  alSourcei(source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
  if (s.spatial) {
    float p[3];
    toAl(s.position, p);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcefv(source, AL_POSITION, p);
    alSourcef(source, AL_REFERENCE_DISTANCE, std::max(0.01f, s.min_distance));
    alSourcef(source, AL_MAX_DISTANCE, std::max(s.min_distance, s.max_distance));
    alSourcef(source, AL_ROLLOFF_FACTOR, std::clamp(s.rolloff, 0.0f, 1.0f));
  } else {
    // At the listener: no panning, no distance.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  }
}

VoiceId OpenAlBackend::start(const std::shared_ptr<const AudioClip>& clip,
                             const VoiceSettings& settings, double offset, bool paused) {
  if (!clip || clip->frames() == 0) return 0;
  makeCurrent();
  size_t slot = voices_.size();
  for (size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].used) {
      slot = i;
      break;
    }
  if (slot == voices_.size()) return 0;
  Voice& v = voices_[slot];
  if (!v.source) {
    alGetError();
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) {
      v.source = 0;
      return 0;
    }
  }
  const ALuint buffer = bufferFor(clip);
  if (!buffer) return 0;
  alSourceRewind(v.source);
  alSourcei(v.source, AL_BUFFER, ALint(buffer));
  applyTo(v.source, settings);
  // An offset given to a source that is not playing is where the next play starts.
  const double clamped = std::clamp(offset, 0.0, clip->length());
  const ALint sample = std::min<ALint>(ALint(clamped * clip->sampleRate()), ALint(clip->frames()) - 1);
  if (sample > 0) alSourcei(v.source, AL_SAMPLE_OFFSET, sample);
  alSourcePlay(v.source);
  v.used = true;
  v.clip = clip;
  v.paused = paused;
  v.frozen = settings.pitch < kMinPitch;
  syncPause(v);
  return VoiceId(slot + 1);
}

void OpenAlBackend::stop(VoiceId voice) {
  Voice* v = find(voice);
  if (!v) return;
  makeCurrent();
  alSourceStop(v->source);
  alSourcei(v->source, AL_BUFFER, 0);
  const unsigned source = v->source;  // kept for the next sound on this voice
  *v = Voice{};
  v->source = source;
}

void OpenAlBackend::apply(VoiceId voice, const VoiceSettings& settings) {
  if (Voice* v = find(voice)) {
    makeCurrent();
    applyTo(v->source, settings);
    v->frozen = settings.pitch < kMinPitch;
    syncPause(*v);
  }
}

void OpenAlBackend::syncPause(Voice& v) {
  ALint st = AL_STOPPED;
  alGetSourcei(v.source, AL_SOURCE_STATE, &st);
  const bool hold = v.paused || v.frozen;
  if (hold && st == AL_PLAYING) alSourcePause(v.source);
  if (!hold && st == AL_PAUSED) alSourcePlay(v.source);
}

void OpenAlBackend::setPaused(VoiceId voice, bool paused) {
  Voice* v = find(voice);
  if (!v) return;
  makeCurrent();
  v->paused = paused;
  syncPause(*v);
}

void OpenAlBackend::seek(VoiceId voice, double offset) {
  Voice* v = find(voice);
  if (!v) return;
  makeCurrent();
  const ALint sample = std::clamp<ALint>(ALint(offset * v->clip->sampleRate()), 0,
                                         ALint(v->clip->frames()) - 1);
  alSourcei(v->source, AL_SAMPLE_OFFSET, sample);
}

VoiceState OpenAlBackend::state(VoiceId voice) const {
  const Voice* v = find(voice);
  if (!v) return VoiceState::Stopped;
  makeCurrent();
  ALint st = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &st);
  if (st == AL_PLAYING) return VoiceState::Playing;
  if (st == AL_PAUSED) return v->paused ? VoiceState::Paused : VoiceState::Playing;  // frozen
  return VoiceState::Stopped;
}

double OpenAlBackend::offset(VoiceId voice) const {
  const Voice* v = find(voice);
  if (!v) return 0.0;
  makeCurrent();
  ALint sample = 0;
  alGetSourcei(v->source, AL_SAMPLE_OFFSET, &sample);
  return double(sample) / v->clip->sampleRate();
}

void OpenAlBackend::setListener(const ListenerSettings& l) {
  makeCurrent();
  float p[3], f[3], u[3];
  toAl(l.position, p);
  toAl(l.forward, f);
  toAl(l.up, u);
  const float orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
  alListenerfv(AL_POSITION, p);
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, std::clamp(l.gain, 0.0f, 1.0f));
}

void OpenAlBackend::advance(double seconds) {
  if (!loopback_) return;
  makeCurrent();
  // Whole frames only; the fraction is owed to the next call so the clock
  // keeps step with game time. At most half a second per call (a stall).
  const double wanted = std::max(0.0, seconds) * kLoopbackRate + mix_carry_;
  const double capped = std::min(wanted, kLoopbackRate * 0.5);
  const size_t frames = size_t(capped);
  mix_carry_ = capped - double(frames);
  mix_.assign(frames * 2, 0.0f);
  if (frames)
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(dev(device_), mix_.data(), ALCsizei(frames));
}

void OpenAlBackend::suspend(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (loopback_) return;  // mixes only when asked anyway
  if (suspended && pause_device_) reinterpret_cast<LPALCDEVICEPAUSESOFT>(pause_device_)(dev(device_));
  if (!suspended && resume_device_) reinterpret_cast<LPALCDEVICERESUMESOFT>(resume_device_)(dev(device_));
}

}  // namespace engine

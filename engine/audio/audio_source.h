#pragma once
// AudioSource: plays clips from a scene object. Scene data:
//   {"type": "AudioSource", "clip": "menu_music", "volume": 0.8, "loop": true,
//    "play_on_awake": true, "spatial_blend": 1, "min_distance": 2, "max_distance": 80}
//
// Behaviours call play() / playOneShot() / stop() / pause() and read
// isPlaying() and time(). Fields may be written directly (they take effect at
// the end of the frame) or through the setters (at once).
//
// Rules (as the game's behaviours expect them):
//  - play() starts the clip from the start, or from a time set while stopped;
//    on a source paused by pause() it resumes. On a playing source it restarts.
//  - playOneShot() plays another clip over whatever plays, at this source's
//    volume times `volume_scale` and its pitch; stop() and pause() affect the
//    one-shots too, and isPlaying() is true while one of them sounds.
//  - A source that becomes active with play_on_awake set starts its clip;
//    deactivating, disabling or destroying it stops everything it plays.
//  - A one-shot clip that reaches its end stops: isPlaying() turns false and
//    time() reads 0. A looping clip wraps.
//  - Sound plays on in real time when the game's time scale is 0 (pause menu);
//    only the application going to the background pauses it (isPlaying()
//    stays true, the position holds) until the application comes back.
//  - The 3D position follows the object every frame when spatial_blend > 0.
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/core/behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
 public:
  // --- scene data ----------------------------------------------------------
  AudioClipRef clip;
  float volume = 1.0f;          // 0..1
  float pitch = 1.0f;           // playback rate: 2 = an octave up; 0 freezes it (silent)
  bool loop = false;
  bool play_on_awake = true;    // start `clip` whenever the source becomes active
  bool mute = false;
  float spatial_blend = 0.0f;   // 0: heard at the listener (interface, music) .. 1: fully 3D
  float min_distance = 1.0f;    // m: full volume closer than this
  float max_distance = 500.0f;  // m: attenuation stops here

  // --- playing -------------------------------------------------------------
  void play();
  void playOneShot(const AudioClipRef& one_shot, float volume_scale = 1.0f);
  void stop();
  void pause();
  void unPause();
  bool isPlaying() const;
  bool isPaused() const;
  // Playback position in the clip in seconds. Set while playing it seeks; set
  // while stopped it is where the next play() starts.
  float time() const;
  void setTime(float seconds);

  // --- settings that apply at once ----------------------------------------
  // Changing the clip stops what the source plays (its one-shots go on).
  void setClip(const AudioClipRef& new_clip);
  void setVolume(float v);
  void setPitch(float p);
  void setLoop(bool l);
  void setMute(bool m);
  void setSpatialBlend(float b);

  // --- lifecycle -------------------------------------------------------------
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~AudioSource() override;

 private:
  friend class AudioSystem;
  AudioSystem* system();             // attaches to the world's audio system on first use
  const AudioSystem* system() const;
  AudioSystem* system_ = nullptr;
  bool looked_for_system_ = false;
  VoiceId voice_ = 0;           // the voice of `clip` started by play(); 0 when none
  float start_time_ = 0.0f;     // s: where the next play() starts
  bool warned_ = false;         // one warning per source for misuse
};

}  // namespace engine

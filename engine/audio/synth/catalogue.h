#pragma once
// The game's synthesised sounds: one table of name, maker, level and whether
// the sound is a loop. The clip library registers every entry at start-up and
// makes it on first use (or warm-up).
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;
class AudioClipLibrary;

// Adds every sound of the table to `library` (made on first use).
void registerSynthesisedClips(AudioClipLibrary& library);

namespace synth {

// Raw output of a maker: interleaved samples at kRate, any level.
struct Sound {
  int channels = 1;
  std::vector<float> samples;
};

struct SoundSpec {
  const char* name;     // clip name used by scene data
  Sound (*make)();      // deterministic
  float peak;           // level the clip is normalised to, 0..1 of full scale
  bool loop;            // made to loop without a seam
  const char* what;     // what it sounds like, for people reading the table
};

std::span<const SoundSpec> catalogue();
const SoundSpec* findSound(std::string_view name);
// The finished clip: checked for bad samples, normalised, 16-bit.
std::shared_ptr<const AudioClip> synthesise(const SoundSpec& spec);

}  // namespace synth
}  // namespace engine

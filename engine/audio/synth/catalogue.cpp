/*
 * Holds the table of synthesised sounds and turns its entries into finished clips.
 * registerSynthesisedClips gives the library one generator per entry, and each generator calls
 * synthesise when it is run. synthesise calls the entry's maker, replaces bad samples, normalises
 * to the entry's peak and quantises the result. The table is constant and lives as long as the
 * program, so the spans, pointers and references handed out from it stay valid.
 */
#include "engine/audio/synth/catalogue.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"
#include "engine/core/log.h"

namespace engine {
namespace synth {

namespace {

// Levels: loud events near full scale, interface sounds and loops lower so
// that scene volumes of 1 mix without clipping the device.
constexpr SoundSpec kSounds[] = {
    {"click", makeClick, 0.55f, false, "crisp interface tap"},
    {"cash", makeCash, 0.8f, false, "cash register: drawer clunk and bell"},
    {"menu_music", makeMenuMusic, 0.89f, true, "32 s synth-pop loop, 120 bpm, A minor"},
    {"car_engine_idle", makeCarEngineIdle, 0.7f, true, "four-cylinder idle, 900 rpm"},
    {"car_engine_low", makeCarEngineLow, 0.7f, true, "four-cylinder, 1800 rpm"},
    {"car_engine_mid", makeCarEngineMid, 0.7f, true, "four-cylinder, 3000 rpm (pitch 1 at 72 km/h)"},
    {"car_engine_high", makeCarEngineHigh, 0.7f, true, "four-cylinder, 4800 rpm"},
    {"motorbike_engine", makeMotorbikeEngine, 0.7f, true, "sport bike, 6000 rpm"},
    {"car_ignition", makeCarIgnition, 0.8f, false, "starter motor, the engine catches and settles"},
    {"pops_bangs", makePopsAndBangs, 0.9f, false, "exhaust pops over 3 s, for random starts"},
    {"horn_car", makeHornCar, 0.6f, false, "two-tone car horn, 1.6 s"},
    {"horn_truck", makeHornTruck, 0.6f, false, "low air horn, 2 s"},
    {"horn_moto", makeHornMoto, 0.6f, false, "thin single-tone horn, 1.2 s"},
    {"siren_wail", makeSirenWail, 0.7f, true, "police siren, slow wail, 4 s cycle"},
    {"siren_yelp", makeSirenYelp, 0.7f, true, "police siren, fast yelp"},
    {"tyre_screech", makeTyreScreech, 0.7f, true, "tyre squeal"},
    {"helicopter_rotor", makeHelicopterRotor, 0.8f, true, "four-blade rotor, 21 blade passes a second"},
    {"door_open", makeDoorOpen, 0.7f, false, "car door latch and hinge"},
    {"door_close", makeDoorClose, 0.85f, false, "car door slam"},
    {"shot_pistol", makeShotPistol, 0.95f, false, "pistol shot with street echo"},
    {"shot_rifle", makeShotRifle, 0.95f, false, "rifle shot, sharp crack, long tail"},
    {"shot_shotgun", makeShotShotgun, 0.95f, false, "shotgun blast"},
    {"explosion", makeExplosion, 0.95f, false, "explosion with rumble and debris"},
    {"punch", makePunch, 0.85f, false, "punch on a body"},
    {"hit", makeHit, 0.9f, false, "heavy body hit (car against a person)"},
    {"impact_glass", makeImpactGlass, 0.8f, false, "glass breaking"},
    {"impact_metal", makeImpactMetal, 0.85f, false, "metal clang"},
    {"footstep", makeFootstep, 0.6f, false, "shoe on pavement"},
    {"scream_male", makeScreamMale, 0.85f, false, "long male scream"},
    {"scream_female", makeScreamFemale, 0.85f, false, "long female scream"},
    {"scream_short_male", makeScreamShortMale, 0.85f, false, "short male cry"},
    {"scream_short_female", makeScreamShortFemale, 0.85f, false, "short female cry"},
};

// The seed depends only on the name, so a clip gets the same one on every run, and renaming an
// entry changes it.
uint32_t nameSeed(std::string_view name) {  // FNV-1a
  uint32_t h = 2166136261u;
  // The cast makes bytes above 127 hash alike whether char is signed or not; the multiplication
  // wraps modulo 2^32 by design.
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

}  // namespace

std::span<const SoundSpec> catalogue() { return kSounds; }

const SoundSpec* findSound(std::string_view name) {
  // A linear search by exact, case-sensitive name. If two entries shared a name, the first would
  // be found.
  for (const SoundSpec& s : kSounds)
    if (name == s.name) return &s;
  // Callers must test for null, the answer to an unknown name.
  return nullptr;
}

std::shared_ptr<const AudioClip> synthesise(const SoundSpec& spec) {
  // The maker runs in full on every call and nothing is cached here, so calling synthesise twice
  // does the work twice and returns two separate clips.
  Sound sound = spec.make();
  size_t bad = 0;
  // Must come before normalise: a single NaN or infinity would otherwise go into the level scaling
  // and the conversion to 16 bits. The sound is still delivered, with the count logged as an
  // error.
  for (float& s : sound.samples)
    if (!std::isfinite(s)) s = 0.0f, ++bad;
  if (bad)
    Log::error("synthesised sound '" + std::string(spec.name) + "' had " + std::to_string(bad) +
               " bad samples (set to 0)");
  // Makers may work at any level, since the table sets the final one: "click" ends at 0.55 of full
  // scale however loud its maker's output is.
  normalise(sound.samples, spec.peak);
  return AudioClip::quantised(spec.name, sound.channels, kRate, sound.samples,
                              nameSeed(spec.name));
}

}  // namespace synth

void registerSynthesisedClips(AudioClipLibrary& library) {
  // Registering synthesises nothing yet. The lambda keeps a reference to the table entry itself,
  // which is sound only because the table is static; iterating over a temporary copy of the
  // entries would leave it dangling.
  for (const synth::SoundSpec& spec : synth::catalogue())
    library.addGenerator(spec.name, [&spec] { return synth::synthesise(spec); });
}

}  // namespace engine

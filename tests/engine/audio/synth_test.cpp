// The synthesised sound set: every clip the game asks for exists, is made the
// same way every time, has sound levels in range, and loops without a seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/audio/audio.h"
#include "engine/audio/clip_stats.h"
#include "engine/audio/synth/catalogue.h"
#include "engine/audio/wav.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"

using engine::AudioClip;
using engine::AudioClipLibrary;

namespace {

const AudioClip& libraryClip(const std::string& name) {
  const AudioClip* clip = AudioClipLibrary::instance().find(name).get();
  if (!clip) throw std::runtime_error("no clip " + name);
  return *clip;
}

// The clips later behaviours refer to by name, with the lengths they need.
struct Expected {
  const char* name;
  double min_seconds, max_seconds;
  int channels;
};
constexpr Expected kExpected[] = {
    {"click", 0.02, 0.15, 1},          {"cash", 0.5, 2.0, 1},
    {"menu_music", 20.0, 40.0, 2},     {"car_engine_idle", 1.0, 4.0, 1},
    {"car_engine_low", 1.0, 4.0, 1},   {"car_engine_mid", 1.0, 4.0, 1},
    {"car_engine_high", 1.0, 4.0, 1},  {"motorbike_engine", 1.0, 4.0, 1},
    {"car_ignition", 0.8, 2.5, 1},
    // played from a random point in its first second: sound must go on after it
    {"pops_bangs", 2.0, 4.0, 1},
    {"horn_car", 0.8, 2.5, 1},         {"horn_truck", 0.8, 3.0, 1},
    {"horn_moto", 0.5, 2.0, 1},        {"siren_wail", 2.0, 6.0, 1},
    {"siren_yelp", 0.5, 3.0, 1},       {"tyre_screech", 1.0, 3.0, 1},
    {"helicopter_rotor", 1.0, 3.0, 1}, {"door_open", 0.2, 1.0, 1},
    {"door_close", 0.2, 1.0, 1},       {"shot_pistol", 0.3, 1.5, 1},
    {"shot_rifle", 0.3, 2.0, 1},       {"shot_shotgun", 0.3, 2.0, 1},
    {"explosion", 1.5, 5.0, 1},        {"punch", 0.1, 0.5, 1},
    {"hit", 0.2, 1.0, 1},              {"impact_glass", 0.4, 1.5, 1},
    {"impact_metal", 0.4, 2.0, 1},     {"footstep", 0.1, 0.4, 1},
    {"scream_male", 1.0, 3.0, 1},      {"scream_female", 1.0, 3.0, 1},
    {"scream_short_male", 0.3, 1.0, 1}, {"scream_short_female", 0.3, 1.0, 1},
};

// Seam: the step across the loop point is like the steps inside the clip,
// and the loudness on either side of it matches.
void expectSeamless(const AudioClip& clip) {
  const engine::LoopSeam seam = engine::measureLoopSeam(clip);
  EXPECT_LE(seam.prediction_error, 5.0f * seam.typical_prediction_error) << "a step at the loop point";
  EXPECT_LE(seam.jump, seam.largest_step + 1e-4f);
  EXPECT_GT(seam.level_ratio, 0.33f);
  EXPECT_LT(seam.level_ratio, 3.0f);
}

}  // namespace

TEST(Synth, EveryClipTheGameNeedsIsInTheLibraryWithItsLength) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const AudioClip& clip = libraryClip(e.name);
    EXPECT_EQ(clip.name(), e.name);
    EXPECT_GE(clip.length(), e.min_seconds);
    EXPECT_LE(clip.length(), e.max_seconds);
    EXPECT_EQ(clip.channels(), e.channels);
    EXPECT_EQ(clip.sampleRate(), 44100);
  }
  std::set<std::string> listed;
  for (const Expected& e : kExpected) listed.insert(e.name);
  for (const auto& spec : engine::synth::catalogue()) EXPECT_TRUE(listed.count(spec.name)) << spec.name;
}

TEST(Synth, LevelsAreInRangeAndNoSampleIsBad) {
  for (const auto& spec : engine::synth::catalogue()) {
    SCOPED_TRACE(spec.name);
    const engine::ClipStats st = engine::measureClip(libraryClip(spec.name));
    EXPECT_EQ(st.bad_samples, 0u);
    EXPECT_LE(st.peak, 0.99f) << "clips";
    EXPECT_GE(st.peak, 0.3f) << "too quiet";
    EXPECT_GE(st.loudest_window_rms, 0.05f) << "no loud part";
    EXPECT_LE(st.rms, 0.8f) << "a wall of sound";
    if (spec.loop) {
      // A loop never drops out.
      EXPECT_GE(st.quietest_window_rms, 0.02f);
    }
  }
}

TEST(Synth, OneShotSoundsFadeToSilenceAndLoopsJoinWithoutASeam) {
  for (const auto& spec : engine::synth::catalogue()) {
    SCOPED_TRACE(spec.name);
    const AudioClip& clip = libraryClip(spec.name);
    if (spec.loop) {
      expectSeamless(clip);
    } else {
      // The last millisecond is silent: no click when the voice ends.
      float tail = 0.0f;
      for (size_t f = clip.frames() - 44; f < clip.frames(); ++f)
        for (int c = 0; c < clip.channels(); ++c) tail = std::max(tail, std::fabs(clip.sample(f, c)));
      EXPECT_LT(tail, 0.01f);
    }
  }
}

TEST(Synth, TheSeamCheckFindsALoopCutMidCycle) {
  // A 440 Hz tone cut after 0.2501 s ends part-way through a cycle.
  std::vector<float> cut(size_t(0.2501 * 44100));
  for (size_t i = 0; i < cut.size(); ++i) cut[i] = 0.8f * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f + 1.0f);
  const auto clip = AudioClip::fromFloat("cut", 1, 44100, cut);
  const engine::LoopSeam seam = engine::measureLoopSeam(*clip);
  EXPECT_GT(seam.prediction_error, 5.0f * seam.typical_prediction_error);
}

TEST(Synth, TheSameSoundIsMadeEveryTime) {
  for (const char* name : {"click", "car_engine_mid", "scream_female", "siren_yelp"}) {
    SCOPED_TRACE(name);
    const auto a = engine::synth::synthesise(*engine::synth::findSound(name));
    const auto b = engine::synth::synthesise(*engine::synth::findSound(name));
    ASSERT_EQ(a->byteSize(), b->byteSize());
    EXPECT_EQ(0, std::memcmp(a->data(), b->data(), a->byteSize()));
  }
}

// Writes every clip as a WAV file and reads it back. With
// STREETHEAT_AUDIO_EXPORT=/some/folder the files are left there to listen to.
TEST(Synth, EveryClipExportsAsWavAndReadsBack) {
  const char* env = std::getenv("STREETHEAT_AUDIO_EXPORT");
  const std::filesystem::path dir =
      env ? std::filesystem::path(env)
          : std::filesystem::temp_directory_path() / ("audio_export_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& spec : engine::synth::catalogue()) {
    SCOPED_TRACE(spec.name);
    const AudioClip& clip = libraryClip(spec.name);
    const auto path = dir / (std::string(spec.name) + ".wav");
    std::string error;
    ASSERT_TRUE(engine::writeWav(path, clip, &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), 44 + clip.frames() * clip.channels() * 2);
    const auto back = engine::readWav(engine::FileSystem::real(), path, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->channels(), clip.channels());
    EXPECT_EQ(back->sampleRate(), clip.sampleRate());
    ASSERT_EQ(back->frames(), clip.frames());
    for (size_t f = 0; f < clip.frames(); f += 997)
      EXPECT_NEAR(back->sample(f, 0), clip.sample(f, 0), 1.0f / 32767.0f);
  }
  if (!env) std::filesystem::remove_all(dir);
}

// Clips by name: the library, lazy synthesis, and clips in scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "audio_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_library.h"
#include "engine/core/world.h"

using engine::AudioClip;
using engine::AudioClipLibrary;
using engine::AudioClipRef;
using json = nlohmann::json;

namespace {

// Reaches sounds by name: finding a clip in a library gives a reference without making the sound,
// the first get() makes it, and the scene loader fills fields of that reference type from JSON.
// The first two tests build libraries of their own, so their counts of made clips start at zero.
// The scene data test compares what was loaded with the shared AudioClipLibrary::instance(). Data
// goes from a JSON component through sceneWith and World::loadSceneNow into a live component,
// which the tests then look up by object name.
class ClipHolder : public engine::Behaviour {
 public:
  AudioClipRef audio_click;
  std::vector<AudioClipRef> variants;
};

// The strings are the keys that scene data must use, and the load error for a bad clip has to
// quote them.
ENGINE_REGISTER(ClipHolder) {
  t.field("audio_click", &ClipHolder::audio_click);
  t.field("variants", &ClipHolder::variants);
}

// json::array is spelled out so that both lists stay arrays with a single element; a bare brace
// list leaves the choice to nlohmann, which turns string-first pairs into an object.
json sceneWith(json component) {
  return {{"objects", json::array({{{"name", "Holder"}, {"components", json::array({component})}}})}};
}

}  // namespace

TEST(ClipLibrary, ClipsAreMadeOnFirstUseOnceAndSharedByEveryRef) {
  AudioClipLibrary library;
  int made = 0;
  library.addGenerator("beep", [&made] {
    ++made;
    // 2205 frames at 22050 Hz last 0.1 s, the length checked below.
    return AudioClip::fromFloat("beep", 1, 22050, std::vector<float>(2205, 0.25f));
  });
  const AudioClipRef a = library.find("beep");
  const AudioClipRef b = library.find("beep");
  EXPECT_EQ(made, 0) << "finding a clip must not make it";
  ASSERT_NE(a.get(), nullptr);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(a, b);
  EXPECT_DOUBLE_EQ(a.get()->length(), 0.1);
  EXPECT_TRUE(library.find("nothing").empty());
  EXPECT_EQ(library.names(), std::vector<std::string>{"beep"});
}

TEST(ClipLibrary, WarmUpOnAWorkerMakesEveryClipOnceEvenWhenAskedMeanwhile) {
  AudioClipLibrary library;
  // Atomic because generators may run on the warm-up worker and on this thread at the same time.
  std::atomic<int> made{0};
  for (int i = 0; i < 8; ++i)
    library.addGenerator("c" + std::to_string(i), [&made, i] {
      ++made;
      // The pause keeps the warm-up busy for a while, so the get() of c7 is likely to land in the
      // middle of it.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return AudioClip::fromFloat("c" + std::to_string(i), 1, 44100, std::vector<float>(100, 0.1f));
    });
  library.warmUpAsync();
  EXPECT_NE(library.find("c7").get(), nullptr);  // made here or waited for
  library.waitForWarmUp();
  EXPECT_EQ(made.load(), 8);
  EXPECT_GT(library.synthesisSeconds(), 0.0);
}

TEST(ClipLibrary, AClipIsStoredAs16BitWithinHalfAStep) {
  // Two interleaved channels, so six samples make three frames: index 3 (0.999) is frame 1,
  // channel 1.
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 0.999f, -1.0f, 0.25f};
  const auto clip = AudioClip::quantised("q", 2, 8000, samples);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->format(), engine::SampleFormat::Int16);
  EXPECT_EQ(clip->frames(), 3u);
  for (size_t i = 0; i < samples.size(); ++i)
    EXPECT_NEAR(clip->sample(i / 2, int(i % 2)), samples[i], 1.5f / 32767.0f);
  engine::Log::setEcho(false);
  EXPECT_EQ(AudioClip::fromFloat("bad", 3, 44100, {0.f, 0.f, 0.f}), nullptr);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "only mono and stereo"));
}

TEST(ClipLibrary, SceneDataNamesClipsAndAnUnknownNameStopsTheLoadSayingWhere) {
  engine::Log::setEcho(false);
  engine::World world;
  world.scenes().addScene("Menu", sceneWith({{"type", "ClipHolder"}, {"audio_click", "click"},
                                             {"variants", {"shot_pistol", "shot_rifle"}}}));
  ASSERT_TRUE(world.loadSceneNow("Menu"));
  auto* holder = world.find("Holder")->getComponent<ClipHolder>();
  EXPECT_EQ(holder->audio_click.name(), "click");
  EXPECT_EQ(holder->audio_click, AudioClipLibrary::instance().find("click"));
  ASSERT_EQ(holder->variants.size(), 2u);
  EXPECT_EQ(holder->variants[1].name(), "shot_rifle");
  const auto* field = engine::Registry::instance().find("ClipHolder")->field("audio_click");
  // Writing the field gives back the plain name, so a loaded reference survives a round trip to
  // JSON.
  EXPECT_EQ(field->write(*holder), json("click"));

  struct Case {
    json value;
    const char* expect;
  };
  // A misspelt name, then a value of the wrong type. The first text stops inside the list of known
  // clips, so it pins the first two names and their order but not the rest.
  const Case cases[] = {
      {"clik", "unknown audio clip 'clik' (known clips: car_engine_high, car_engine_idle"},
      {12, "expected an audio clip name or null, got an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    // Cleared so that a message from the previous case cannot satisfy this one.
    engine::Log::clear();
    // The same scene name is added on each pass, and the second case relies on its data taking the
    // place of the first.
    world.scenes().addScene("Bad", sceneWith({{"type", "ClipHolder"}, {"audio_click", c.value}}));
    EXPECT_FALSE(world.loadSceneNow("Bad"));
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, c.expect))
        << (engine::Log::lines().empty() ? "" : engine::Log::lines().back().text);
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "audio_click"));
  }
  // Null is valid and means no clip, unlike an unknown name.
  world.scenes().addScene("Null", sceneWith({{"type", "ClipHolder"}, {"audio_click", nullptr}}));
  ASSERT_TRUE(world.loadSceneNow("Null"));
  EXPECT_TRUE(world.find("Holder")->getComponent<ClipHolder>()->audio_click.empty());
}

TEST(ClipLibrary, AnAudioSourceIsSetUpFromSceneData) {
  test::AudioWorld w(engine::AudioDeviceKind::Loopback);
  w.world.scenes().addScene(
      "Menu", sceneWith({{"type", "AudioSource"}, {"clip", "menu_music"}, {"volume", 0.5}, {"loop", true},
                         {"play_on_awake", true}, {"spatial_blend", 0}, {"min_distance", 2},
                         {"max_distance", 50}}));
  ASSERT_TRUE(w.world.loadSceneNow("Menu"));
  auto* source = w.world.find("Holder")->getComponent<engine::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip.name(), "menu_music");
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  EXPECT_TRUE(source->loop);
  EXPECT_FLOAT_EQ(source->max_distance, 50.0f);
  // No frame has run since the load, so the music must have started during it.
  EXPECT_TRUE(source->isPlaying()) << "play_on_awake starts the music as the scene loads";
  EXPECT_EQ(w.audio->playCount("menu_music"), 1);
}

// Sources and the life of their objects and of the application: play on
// awake, deactivation, destruction, the background, scene loads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audio_fixture.h"
#include "engine/core/scene_library.h"
#include "engine/core/trace.h"

using engine::AudioDeviceKind;
using engine::AudioSource;

namespace {

// Ties the sound of a source to the life of what owns it: its component and object being switched
// off or destroyed, the application going to the background, a scene load and the end of the
// world. The LifecycleTest cases run on both the loopback and the null device, each in a fresh
// AudioWorld that they step with frames(). The two Device tests build plain worlds instead, to see
// which backend installAudio picks. One of them sets a process-wide environment variable, so its
// cases must set or clear it before each install.
class LifecycleTest : public ::testing::TestWithParam<AudioDeviceKind> {
 protected:
  LifecycleTest() : w(GetParam()) {}
  test::AudioWorld w;
};

// GoogleTest appends this to the test name, so it must be unique per device and hold only
// characters allowed there.
std::string kindName(const ::testing::TestParamInfo<AudioDeviceKind>& info) {
  return engine::audioDeviceKindName(info.param);
}

}  // namespace

TEST_P(LifecycleTest, PlayOnAwakeStartsOnEveryActivationAndDeactivationStops) {
  engine::Object* o = w.world.createObject("EngineLoop");
  auto* s = o->addComponent<AudioSource>();  // fields set before it is enabled...
  EXPECT_FALSE(s->isPlaying()) << "...so a source added in code has no clip yet";
  s->clip = test::toneClip("loop", 1.0);
  s->loop = true;
  // play_on_awake acts when the source becomes enabled, which already happened without a clip, so
  // it is switched off and on to play now.
  s->setEnabled(false);
  s->setEnabled(true);  // enabling the component plays it (the engine start-up relies on this)
  EXPECT_TRUE(s->isPlaying());
  // Moves the position to 10 * 735 / 44100 = 0.167 s, so the zero read after reactivation shows a
  // restart and not a resume.
  w.frames(10);
  o->setActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(w.audio->voiceCount(), 0u);
  o->setActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.0f, 1e-4f) << "from the start again";
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->play_on_awake = false;
  s->setEnabled(true);
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(LifecycleTest, ASourceOnADestroyedObjectStops) {
  engine::Object* horn = w.world.createObject("Horn");
  auto* s = horn->addComponent<AudioSource>();
  s->clip = test::toneClip("horn", 5.0);
  s->play();
  s->playOneShot(test::toneClip("scream", 5.0));
  // The handle reads null once the source is gone; the raw pointer s must not be used after that.
  engine::Handle<AudioSource> handle(s);
  // 0.5 s is 30 frames of 735 / 44100 s. After 15 frames both voices still sound; after 45 the
  // object and its voices are gone.
  w.world.destroy(horn, 0.5f);  // a horn object removes itself after a while
  w.frames(15);
  EXPECT_EQ(w.audio->voiceCount(), 2u);
  w.frames(30);
  EXPECT_EQ(handle.get(), nullptr);
  EXPECT_EQ(w.audio->voiceCount(), 0u);
  EXPECT_FALSE(w.audio->isClipPlaying("horn"));
  EXPECT_FALSE(w.audio->isClipPlaying("scream"));
  EXPECT_EQ(w.audio->playCount("horn"), 1) << "the history outlives the source";
}

TEST_P(LifecycleTest, TheBackgroundHoldsEverySoundAndTheReturnResumesIt) {
  AudioSource* music = w.source("MusicPlayer", test::toneClip("music", 4.0));
  music->loop = true;
  music->play();
  AudioSource* paused_by_game = w.source("Paused", test::toneClip("other", 4.0));
  paused_by_game->play();
  w.frames(12);
  paused_by_game->pause();
  const float at = music->time();

  w.world.applicationPause(true);
  EXPECT_TRUE(w.audio->inBackground());
  w.frames(30);
  EXPECT_TRUE(music->isPlaying()) << "the game sees no difference";
  // The 30 frames spent in the background have not moved the position.
  EXPECT_NEAR(music->time(), at, 1e-4f);
  EXPECT_EQ(w.audio->lastMixPeak(), 0.0f);
  // A sound asked for while away waits for the return.
  AudioSource* late = w.source("Late", test::toneClip("late", 4.0));
  late->play();
  EXPECT_TRUE(late->isPlaying());
  w.frames(5);
  EXPECT_FLOAT_EQ(late->time(), 0.0f);

  w.world.applicationPause(false);
  w.frames(12);
  // Only the 12 frames after the return count: 0.2 s before plus 0.2 s after gives 0.4 s. Had the
  // 35 background frames counted, it would be about 0.98 s.
  EXPECT_NEAR(music->time(), at + 12 * 735 / 44100.0f, 1e-4f);
  // The late sound starts from its beginning on the return, so it stands at 0.2 s.
  EXPECT_NEAR(late->time(), 12 * 735 / 44100.0f, 1e-4f);
  EXPECT_TRUE(paused_by_game->isPaused()) << "what the game paused stays paused";
  // A level above zero is expected only from the loopback device, which mixes into memory.
  if (GetParam() == AudioDeviceKind::Loopback) {
    EXPECT_GT(w.audio->lastMixPeak(), 0.1f);
  }
}

TEST_P(LifecycleTest, EveryPlayIsATraceEvent) {
  struct Recorder : engine::TraceSink {
    std::vector<nlohmann::json> events;
    void event(std::string_view kind, const nlohmann::json& data) override {
      // Keeps a copy of the event, since data is only a reference passed in for the call.
      if (kind == "audio") events.push_back(data);
    }
  } trace;
  w.world.setTrace(&trace);
  // The source has no clip of its own; a one-shot brings its clip along.
  AudioSource* s = w.source("Sound_Player", {});
  s->playOneShot(test::toneClip("click", 0.05), 0.8f);
  ASSERT_EQ(trace.events.size(), 1u);
  EXPECT_EQ(trace.events[0]["clip"], "click");
  EXPECT_EQ(trace.events[0]["object"], "Sound_Player");
  EXPECT_EQ(trace.events[0]["one_shot"], true);
  // The recorder lives on this function's stack while the fixture's world lasts longer, so it is
  // detached before it goes out of scope.
  w.world.setTrace(nullptr);
}

TEST_P(LifecycleTest, ASceneLoadStopsTheOldSceneAndKeepsWhatSurvivesLoads) {
  w.world.scenes().addScene("Next", {{"objects", nlohmann::json::array()}});
  AudioSource* music = w.source("MusicPlayer", test::toneClip("music", 4.0));
  music->loop = true;
  music->play();
  // Marks the music's object to survive the load; the street object is left unmarked and goes with
  // the old scene.
  w.world.dontDestroyOnLoad(&music->object());
  AudioSource* street = w.source("Street", test::toneClip("traffic", 4.0));
  street->play();
  ASSERT_TRUE(w.world.loadSceneNow("Next"));
  w.frames(1);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(w.audio->isClipPlaying("music"));
  EXPECT_FALSE(w.audio->isClipPlaying("traffic"));
}

TEST_P(LifecycleTest, TheWorldMayEndWithSoundsPlaying) {
  // A world of its own, so that it can be deleted inside the test while a voice and a listener are
  // still active.
  auto* other = new test::AudioWorld(GetParam());
  AudioSource* s = other->source("Src", test::toneClip("tone", 4.0));
  s->play();
  other->world.createObject("Cam")->addComponent<engine::AudioListener>();
  other->frames(2);
  delete other;  // no crash, nothing left behind
  SUCCEED();
}

// Neither of these two devices needs sound hardware, so the suite runs on any machine.
INSTANTIATE_TEST_SUITE_P(Backends, LifecycleTest,
                         ::testing::Values(AudioDeviceKind::Loopback, AudioDeviceKind::Null), kindName);

TEST(Device, WithoutASoundDeviceTheGameFallsBackWithAWarning) {
  // This machine may or may not have a sound device: either the device opens,
  // or the fallback is taken and said so. Either way sources work.
  engine::Log::setEcho(false);
  engine::Log::clear();
  engine::World world;
  engine::AudioOptions o;
  o.device = AudioDeviceKind::Device;
  // The test plays only a tone it makes itself, so the library's clips need no warm-up.
  o.warm_up_clips = false;
  engine::AudioSystem& audio = engine::installAudio(world, o);
  if (audio.deviceKind() != AudioDeviceKind::Device) {
    EXPECT_EQ(audio.deviceKind(), AudioDeviceKind::Loopback);
    EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "no sound device could be opened"));
  }
  auto* s = world.createObject("Src")->addComponent<AudioSource>();
  s->clip = test::toneClip("tone", 1.0);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(&engine::installAudio(world, o), &audio) << "installing twice keeps the first";
}

TEST(Device, HeadlessRunsMixIntoMemoryAndTheEnvironmentMayChooseTheBackend) {
  struct Case {
    const char* env;  // STREETHEAT_AUDIO_DEVICE, null for unset
    AudioDeviceKind expected;
    const char* warning;
  };
  // Headless and unset gives loopback. An unknown word also gives loopback, but with a warning
  // that quotes it and lists the accepted ones.
  const Case cases[] = {
      {nullptr, AudioDeviceKind::Loopback, nullptr},
      {"null", AudioDeviceKind::Null, nullptr},
      {"loopback", AudioDeviceKind::Loopback, nullptr},
      {"speakers", AudioDeviceKind::Loopback, "STREETHEAT_AUDIO_DEVICE='speakers' is not device, loopback or null"},
  };
  engine::Log::setEcho(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "(unset)");
    // The environment outlasts each pass, so the unset case must remove the variable and not just
    // leave it alone.
    if (c.env)
      ::setenv("STREETHEAT_AUDIO_DEVICE", c.env, 1);
    else
      ::unsetenv("STREETHEAT_AUDIO_DEVICE");
    engine::Log::clear();
    engine::World world;
    engine::installAudio(world, /*headless=*/true);
    ASSERT_NE(world.system<engine::AudioSystem>(), nullptr);
    EXPECT_EQ(world.system<engine::AudioSystem>()->deviceKind(), c.expected);
    if (c.warning) {
      EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, c.warning));
    }
  }
  ::unsetenv("STREETHEAT_AUDIO_DEVICE");
  // The shared library outlives the worlds above, so any warm-up still running on it is finished
  // before the test ends.
  engine::AudioClipLibrary::instance().waitForWarmUp();
}

// The audio source's state machine, on the loopback mixer and on the silent
// tracker alike: play, stop, pause, one-shots, loops, playback position,
// pitch and volume.
#include <gtest/gtest.h>

#include "audio_fixture.h"

using engine::AudioDeviceKind;
using engine::AudioSource;
using test::kFrame;

namespace {

// Drives a source through stopped, playing and paused, checking each step on the source itself and
// on the audio system's voices, history and play counts. The SourceTest cases run on both devices,
// so the null device must keep the same positions and endings as the mixer. Tests move time with
// w.frames(), where 60 frames are one second. The fixture builds its world first and then clears
// the log, so the warnings a test finds are from after that set-up.
class SourceTest : public ::testing::TestWithParam<AudioDeviceKind> {
 protected:
  SourceTest() : w(GetParam()) { engine::Log::clear(); }
  test::AudioWorld w;
  // One frame is 735 mixer frames; positions are read to a sample.
  static constexpr float kTolerance = 1.5f / 44100.0f;
};

// Puts the device into the test name, so that a failure says which backend it came from.
std::string kindName(const ::testing::TestParamInfo<AudioDeviceKind>& info) {
  return engine::audioDeviceKindName(info.param);
}

}  // namespace

TEST_P(SourceTest, TheBackendIsTheOneAskedFor) { EXPECT_EQ(w.audio->deviceKind(), GetParam()); }

TEST_P(SourceTest, PlayingMovesThePositionWithFrameTimeAndPitch) {
  struct Case {
    double clip_seconds;
    bool loop;
    float pitch;
    int frames;
    bool playing;   // after the frames
    float time;     // s, after the frames
  };
  // The expected time is frames * 735 / 44100 * pitch: 30 frames at pitch 1 and 15 at pitch 2 both
  // give 0.5 s. The looped 0.25 s clip reaches 0.333 s in 20 frames, which wraps to 0.083 s.
  const Case cases[] = {
      {1.0, false, 1.0f, 0, true, 0.0f},
      {1.0, false, 1.0f, 30, true, 0.5f},
      {1.0, false, 2.0f, 15, true, 0.5f},
      {1.0, false, 0.5f, 30, true, 0.25f},
      {0.25, false, 1.0f, 30, false, 0.0f},      // played to its end
      {0.25, true, 1.0f, 20, true, 20 * 735 / 44100.0f - 0.25f},  // wrapped once
      {1.0, false, 0.0f, 30, true, 0.0f},        // frozen, not ended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clip_seconds << " s loop " << c.loop << " pitch " << c.pitch
                                      << " frames " << c.frames);
    AudioSource* s = w.source("Src", test::toneClip("tone", c.clip_seconds));
    s->loop = c.loop;
    s->pitch = c.pitch;
    s->play();
    // Checked before any frame runs, so a pitch of 0 must count as playing too.
    EXPECT_TRUE(s->isPlaying());
    w.frames(c.frames);
    EXPECT_EQ(s->isPlaying(), c.playing);
    EXPECT_NEAR(s->time(), c.time, kTolerance);
    // Some cases leave a voice looping, frozen or part-way. Destroying the source frees it, so the
    // next case starts clean and the count after the loop is zero.
    w.world.destroy(&s->object());
    w.frames(1);
  }
  EXPECT_EQ(w.audio->voiceCount(), 0u);
}

TEST_P(SourceTest, StopEndsPlaybackAndRewinds) {
  AudioSource* s = w.source("Src", test::toneClip("tone", 1.0));
  s->play();
  w.frames(10);
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  // The rewind is seen without a frame in between; the frames that follow show that nothing moves
  // it again.
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
  EXPECT_EQ(w.audio->voiceCount(), 0u);
  w.frames(5);
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

TEST_P(SourceTest, PlayOnAPlayingSourceRestartsIt) {
  AudioSource* s = w.source("Src", test::toneClip("tone", 1.0));
  s->play();
  w.frames(20);
  // The source is 0.333 s in. A second play() goes back to the start on a single voice, yet counts
  // as another play.
  s->play();
  EXPECT_NEAR(s->time(), 0.0f, kTolerance);
  EXPECT_EQ(w.audio->voiceCount(), 1u);
  EXPECT_EQ(w.audio->playCount("tone"), 2);
}

TEST_P(SourceTest, TimeSetWhileStoppedIsWhereTheNextPlayStartsAndSeeksWhilePlaying) {
  AudioSource* s = w.source("Src", test::toneClip("tone", 2.0));
  // With no voice to seek, the source has to remember the position until play().
  s->setTime(0.75f);
  EXPECT_FLOAT_EQ(s->time(), 0.75f);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_NEAR(s->time(), 0.75f, kTolerance);
  w.frames(6);
  EXPECT_NEAR(s->time(), 0.75f + 6 * 735 / 44100.0f, kTolerance);
  s->setTime(0.2f);
  EXPECT_NEAR(s->time(), 0.2f, kTolerance);
  s->setTime(5.0f);  // past the end: held at the end
  EXPECT_LE(s->time(), 2.0f);
  s->stop();
  s->play();
  EXPECT_NEAR(s->time(), 0.0f, kTolerance) << "stop forgets the position";
}

TEST_P(SourceTest, PitchAndVolumeSettersTakeEffectAtOnceAndFieldsAtTheEndOfTheFrame) {
  AudioSource* s = w.source("Src", test::toneClip("tone", 2.0));
  s->play();
  w.frames(12);
  s->setPitch(2.0f);
  s->setVolume(0.25f);
  // Read before another frame runs, so the setters must have reached the voice directly.
  ASSERT_EQ(w.audio->voices().size(), 1u);
  EXPECT_FLOAT_EQ(w.audio->voices()[0].pitch, 2.0f);
  EXPECT_FLOAT_EQ(w.audio->voices()[0].volume, 0.25f);
  w.frames(12);
  // 12 frames at pitch 1 and 12 at pitch 2 cover 12 + 24 = 36 frames of the clip, 0.6 s. The
  // tolerance is doubled for the two stretches.
  EXPECT_NEAR(s->time(), 36 * 735 / 44100.0f, 2 * kTolerance);
  s->volume = 0.75f;  // written directly, as a fading behaviour does
  s->pitch = 1.0f;
  // A plain field write tells nobody, so the voice takes the new values only when a frame runs.
  w.frames(1);
  EXPECT_FLOAT_EQ(w.audio->voices()[0].volume, 0.75f);
  EXPECT_FLOAT_EQ(w.audio->voices()[0].pitch, 1.0f);
  // Muting shows as a voice volume of 0 while the voice itself goes on.
  s->setMute(true);
  EXPECT_FLOAT_EQ(w.audio->voices()[0].volume, 0.0f);
  EXPECT_TRUE(s->isPlaying()) << "a muted source still plays";
}

TEST_P(SourceTest, PauseHoldsThePositionAndPlayOrUnPauseResumes) {
  AudioSource* s = w.source("Src", test::toneClip("tone", 2.0));
  s->play();
  w.frames(10);
  const float at = s->time();
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  w.frames(10);
  EXPECT_NEAR(s->time(), at, kTolerance);
  s->play();  // resumes rather than restarting
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), at, kTolerance);
  w.frames(10);
  // Ten frames before the pause and ten after it add up to twice the first position; the ten
  // paused frames add nothing.
  EXPECT_NEAR(s->time(), 2 * at, 2 * kTolerance);
  s->pause();
  s->unPause();
  EXPECT_TRUE(s->isPlaying());
  // Resuming, by play() or by unPause(), is not a new play.
  EXPECT_EQ(w.audio->playCount("tone"), 1);
}

TEST_P(SourceTest, OneShotsPlayOverTheClipAndStopWithTheSource) {
  AudioSource* s = w.source("Sound_Player", {});
  const auto click = test::toneClip("click", 0.05);
  s->playOneShot(click, 0.5f);
  EXPECT_TRUE(s->isPlaying()) << "a one-shot counts as playing";
  EXPECT_FLOAT_EQ(s->time(), 0.0f) << "one-shots have no position of their own";
  // The second click overlaps the first and does not replace it, so there are two voices.
  s->playOneShot(click);
  EXPECT_EQ(w.audio->voiceCount(), 2u);
  ASSERT_EQ(w.audio->history().size(), 2u);
  // The front of the history is the oldest record, the click played at volume 0.5.
  const engine::PlayRecord& r = w.audio->history().front();
  EXPECT_EQ(r.clip, "click");
  EXPECT_EQ(r.object, "Sound_Player");
  EXPECT_TRUE(r.one_shot);
  EXPECT_FLOAT_EQ(r.volume, 0.5f);
  w.frames(4);  // 67 ms: both have ended
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(w.audio->voiceCount(), 0u);
  EXPECT_EQ(w.audio->playCount("click"), 2);

  s->clip = test::toneClip("music", 5.0);
  s->loop = true;
  s->play();
  s->playOneShot(click);
  EXPECT_TRUE(w.audio->isClipPlaying("click"));
  // One call ends both the looping clip and the one-shot on top of it.
  s->stop();
  EXPECT_EQ(w.audio->voiceCount(), 0u);
}

TEST_P(SourceTest, ChangingTheClipStopsTheOldOne) {
  AudioSource* s = w.source("Src", test::toneClip("a", 2.0));
  s->play();
  s->setClip(test::toneClip("b", 2.0));
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(w.audio->isClipPlaying("b"));
  s->clip = test::toneClip("c", 2.0);  // by hand: the voice of b ends at the end of the frame
  w.frames(1);
  // Changing the clip never starts the new one; that takes another play().
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(w.audio->isClipPlaying("b"));
}

TEST_P(SourceTest, MisusesAreReportedOnceAndPlayNothing) {
  AudioSource* s = w.source("Empty", {});
  s->play();
  // The repeat must not log again, so the count below stays at 1.
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "'Empty': play() without a clip"));
  AudioSource* off = w.source("Off", test::toneClip("tone", 1.0));
  // The clip is there this time; the inactive object alone is what makes play() refuse.
  off->object().setActive(false);
  off->play();
  EXPECT_FALSE(off->isPlaying());
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "'Off': play() on an inactive"));
}

TEST_P(SourceTest, PlaysBeyondTheVoiceLimitAreDroppedWithAWarning) {
  // A separate world with room for two voices, used in place of the fixture's.
  test::AudioWorld small(GetParam(), 2);
  // Cleared again because building the second world may have logged something.
  engine::Log::clear();
  const auto tone = test::toneClip("tone", 1.0);
  AudioSource* a = small.source("A", tone);
  AudioSource* b = small.source("B", tone);
  AudioSource* c = small.source("C", tone);
  a->play();
  b->play();
  // The newcomer is the one dropped; the two voices already sounding are not taken away.
  c->play();
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_FALSE(c->isPlaying());
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "no free voice for 'tone' on 'C'"));
  a->stop();
  c->play();
  EXPECT_TRUE(c->isPlaying()) << "a stopped voice is free again";
}

TEST_P(SourceTest, SoundGoesOnWhenGameTimeStands) {
  AudioSource* s = w.source("Src", test::toneClip("tone", 2.0));
  s->play();
  // Game time stands still, yet 30 frames must still move the sound by 0.5 s, so playback does not
  // follow timeScale.
  w.world.time().timeScale = 0.0f;
  w.frames(30);
  EXPECT_NEAR(s->time(), 0.5f, kTolerance);
}

TEST_P(SourceTest, WithoutAnAudioSystemASourceWarnsAndPlaysNothing) {
  // installAudio is not called for this world, so the source finds no system to play on.
  engine::World bare;
  engine::Log::clear();
  auto* s = bare.createObject("Lonely")->addComponent<AudioSource>();
  s->clip = test::toneClip("tone", 1.0);
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "'Lonely': the world has no audio system"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceTest,
                         ::testing::Values(AudioDeviceKind::Loopback, AudioDeviceKind::Null), kindName);

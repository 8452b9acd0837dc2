// The listener: which one is used, and what it hears (on the loopback mixer):
// sides, distance, and positions that follow the objects.
#include <gtest/gtest.h>

#include "audio_fixture.h"

using engine::AudioDeviceKind;
using engine::AudioListener;
using engine::Vec3;

// Decides whose ears are used and what reaches them. The listener enabled last is the active one,
// with the world origin as the fallback. Hearing is measured as the RMS of each channel of the
// last loopback mix and judged mainly by ratios, so the exact loudness of the tone matters little.
// Where only positions count, the null device's voice list is read instead. Changes are followed
// by at least one frame before they are read back.
TEST(Listener, TheLastEnabledListenerIsUsedAndTheOriginWhenThereIsNone) {
  test::AudioWorld w(AudioDeviceKind::Loopback);
  EXPECT_EQ(w.audio->activeListener(), nullptr);
  engine::Object* cam_a = w.world.createObject("CameraA");
  cam_a->setPosition({1, 2, 3});
  auto* a = cam_a->addComponent<AudioListener>();
  engine::Object* cam_b = w.world.createObject("CameraB");
  cam_b->setPosition({10, 0, 0});
  auto* b = cam_b->addComponent<AudioListener>();
  w.frames(1);
  EXPECT_EQ(w.audio->activeListener(), b);
  EXPECT_EQ(w.audio->listenerPosition(), Vec3(10, 0, 0));

  // Deactivating the object takes its listener out, and the earlier one takes over without being
  // touched.
  cam_b->setActive(false);
  w.frames(1);
  EXPECT_EQ(w.audio->activeListener(), a);
  EXPECT_EQ(w.audio->listenerPosition(), Vec3(1, 2, 3));

  cam_b->setActive(true);  // enabled again: it is the last one now
  w.frames(1);
  EXPECT_EQ(w.audio->activeListener(), b);
  // Switching a off and on moves it behind b in the order of enabling, although b stays enabled
  // throughout.
  a->setEnabled(false);
  a->setEnabled(true);
  w.frames(1);
  EXPECT_EQ(w.audio->activeListener(), a);

  w.world.destroy(cam_a);
  w.world.destroy(cam_b);
  w.frames(2);
  EXPECT_EQ(w.audio->activeListener(), nullptr);
  // The position returns to the origin and does not stay where the last camera stood.
  EXPECT_EQ(w.audio->listenerPosition(), Vec3(0, 0, 0));
}

TEST(Listener, ASoundOnTheRightIsLouderOnTheRight) {
  // The listener looks along its forward axis; +X of a listener at rest is
  // its right.
  struct Case {
    Vec3 source;
    float listener_yaw;  // degrees
    bool right_louder;
  };
  // Facing +X, the listener has -Z on its right, which is why the last case is louder there.
  const Case cases[] = {
      {{5, 0, 0}, 0.0f, true},
      {{-5, 0, 0}, 0.0f, false},
      {{5, 0, 0}, 180.0f, false},  // turned round: +X is now on the left
      {{0, 0, 5}, 90.0f, false},   // facing +X, a sound ahead on +Z is on the left
      {{0, 0, -5}, 90.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "source " << c.source.x << "," << c.source.z << " yaw " << c.listener_yaw);
    // A new world for each case, so the mix holds one source heard by one listener.
    test::AudioWorld w(AudioDeviceKind::Loopback);
    engine::Object* cam = w.world.createObject("Camera");
    cam->setEulerAngles({0, c.listener_yaw, 0});
    cam->addComponent<AudioListener>();
    engine::AudioSource* s = w.source("Siren", test::toneClip("tone", 2.0));
    s->object().setPosition(c.source);
    // Fully spatial, so the direction to the source shapes the two channels.
    s->spatial_blend = 1.0f;
    s->loop = true;
    s->play();
    w.frames(3);
    const float left = test::channelRms(w.audio->lastMix(), 0);
    const float right = test::channelRms(w.audio->lastMix(), 1);
    // Rules out a nearly silent mix, where comparing the sides would mean little.
    ASSERT_GT(left + right, 0.01f);
    // The factor of 1.5 asks for a clear difference between the sides, not one of rounding.
    if (c.right_louder)
      EXPECT_GT(right, 1.5f * left);
    else
      EXPECT_GT(left, 1.5f * right);
  }
}

TEST(Listener, FarSoundsAreQuieterAndFlatSoundsIgnoreDistance) {
  struct Case {
    float spatial_blend;
    float distance;  // m, ahead of the listener
    float min_level, max_level;  // RMS of the mix relative to the same tone at 1 m
  };
  // At 40 m the level is 1/40 = 0.025, inside 0.02 to 0.03. At 200 m it would be 0.005 without the
  // hold at 50 m, well below the lower bound of 0.018.
  const Case cases[] = {
      {1.0f, 1.0f, 0.95f, 1.05f},
      {1.0f, 4.0f, 0.2f, 0.3f},    // inverse distance: 1/4
      {1.0f, 40.0f, 0.02f, 0.03f},
      {1.0f, 200.0f, 0.018f, 0.022f},  // held at max_distance (50 m): 1/50
      {0.0f, 40.0f, 0.95f, 1.05f},  // interface sound: as loud anywhere
  };
  // Plays the same tone in a fresh world and adds up both channels. The source is straight ahead,
  // so only blend and distance differ between calls.
  auto level = [](float blend, float distance) {
    test::AudioWorld w(AudioDeviceKind::Loopback);
    w.world.createObject("Camera")->addComponent<AudioListener>();
    engine::AudioSource* s = w.source("Src", test::toneClip("tone", 2.0));
    s->object().setPosition({0, 0, distance});
    s->spatial_blend = blend;
    s->max_distance = 50.0f;
    s->play();
    w.frames(3);
    return test::channelRms(w.audio->lastMix(), 0) + test::channelRms(w.audio->lastMix(), 1);
  };
  // The flat case is measured against this spatial one too, so it passes only if a spatial sound
  // at 1 m is at full level.
  const float reference = level(1.0f, 1.0f);
  ASSERT_GT(reference, 0.05f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "blend " << c.spatial_blend << " at " << c.distance << " m");
    const float r = level(c.spatial_blend, c.distance) / reference;
    EXPECT_GE(r, c.min_level);
    EXPECT_LE(r, c.max_level);
  }
}

TEST(Listener, ASpatialSourceFollowsItsObjectEveryFrame) {
  test::AudioWorld w(AudioDeviceKind::Null);
  engine::Object* car = w.world.createObject("Car");
  engine::Object* engine_sound = w.world.createObject("EngineSound", car);
  // The source sits on a child object, 1.5 m ahead of the car.
  engine_sound->setLocalPosition({0, 0, 1.5f});
  auto* s = engine_sound->addComponent<engine::AudioSource>();
  s->clip = test::toneClip("engine", 2.0);
  s->loop = true;
  s->spatial_blend = 1.0f;
  s->play();
  w.frames(1);
  ASSERT_EQ(w.audio->voices().size(), 1u);
  EXPECT_EQ(w.audio->voices()[0].world_position, Vec3(0, 0, 1.5f));
  // Only the parent moves: (20, 0, -4) plus the local (0, 0, 1.5) gives (20, 0, -2.5).
  car->setPosition({20, 0, -4});
  w.frames(1);
  EXPECT_EQ(w.audio->voices()[0].world_position, Vec3(20, 0, -2.5f));
  EXPECT_TRUE(w.audio->voices()[0].spatial);
}

TEST(Listener, MasterVolumeScalesTheMix) {
  test::AudioWorld w(AudioDeviceKind::Loopback);
  engine::AudioSource* s = w.source("Music", test::toneClip("tone", 2.0));
  s->play();
  w.frames(2);
  const float full = w.audio->lastMixPeak();
  w.audio->setMasterVolume(0.5f);
  w.frames(2);
  // The peaks come from different stretches of the tone, so 2% of the full peak is allowed either
  // way.
  EXPECT_NEAR(w.audio->lastMixPeak(), 0.5f * full, 0.02f * full);
  w.audio->setMasterVolume(0.0f);
  w.frames(2);
  EXPECT_EQ(w.audio->lastMixPeak(), 0.0f);
}

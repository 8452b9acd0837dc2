// Engine sounds of player cars and other vehicles, and the engine start-up
// that follows the driving flag.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "state/shared_state.h"
#include "tests/engine/audio/audio_fixture.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/engine_sound_body.h"
#include "vehicles/engine_sound_car.h"
#include "vehicles/engine_start.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class EngineSoundTest : public ::testing::Test {
 protected:
  EngineSoundTest() : audio(engine::AudioDeviceKind::Null) {
    state::resetSharedState();
    engine::installPhysics(world());
  }
  engine::World& world() { return audio.world; }
  // A floating body moving at `speed` units/s along x.
  engine::RigidBody* body(engine::Object* o, float speed) {
    auto* rb = o->addComponent<engine::RigidBody>();
    rb->use_gravity = false;
    rb->drag = 0.0f;
    rb->setVelocity({speed, 0, 0});
    return rb;
  }
  engine::AudioSource* loop(engine::Object* o) {
    auto* s = o->addComponent<engine::AudioSource>();
    s->clip = test::toneClip("engine", 1.0);
    s->loop = true;
    return s;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world().frame(kFrame);
  }
  test::AudioWorld audio;
};

TEST(EngineSoundCarBands, EachBoundaryBelongsToTheUpperBandAndAStandingCarIdles) {
  struct Case {
    float kmh;
    int gear;
    float pitch;
  };
  const float nan = std::nanf("");
  for (Case c : {Case{0.0f, 1, 0.3f}, Case{5.0f, 1, 0.3f}, Case{8.0f, 1, 0.34f}, Case{20.0f, 1, 0.85f}, Case{39.9f, 1, 1.69575f}, Case{40.0f, 2, 1.2f},
                 Case{59.9f, 2, 1.797f}, Case{60.0f, 3, 1.2f}, Case{89.9f, 3, 1.798f}, Case{90.0f, 4, 1.26f},
                 Case{139.9f, 4, 1.9586f}, Case{140.0f, 5, 1.4f}, Case{250.0f, 5, 2.5f},
                 Case{-10.0f, 1, 0.3f}, Case{nan, 1, 0.3f}}) {
    const EngineSound_Car::Band band = EngineSound_Car::bandFor(c.kmh);
    EXPECT_EQ(band.gear, c.gear) << c.kmh << " km/h";
    EXPECT_NEAR(band.pitch, c.pitch, 1e-4f) << c.kmh << " km/h";
  }
}

TEST_F(EngineSoundTest, TheCarSoundFollowsItsParentsBodyAndWritesTheSharedBand) {
  struct Case {
    float ms;  // body speed, units/s
    int gear;
    float kmh;
  };
  for (Case c : {Case{5.0f, 1, 18.0f}, Case{15.0f, 2, 54.0f}, Case{20.0f, 3, 72.0f}, Case{30.0f, 4, 108.0f},
                 Case{50.0f, 5, 180.0f}}) {
    engine::Object* car = world().createObject("Car_Driving");
    body(car, c.ms);
    engine::Object* sound = world().createObject("Engine_Sound", car);
    engine::AudioSource* source = loop(sound);
    auto* engine_sound = sound->addComponent<EngineSound_Car>();
    EXPECT_EQ(engine_sound->audio_pitch, 1.0f) << "before the first frame";
    frames(2);
    const float pitch = EngineSound_Car::bandFor(c.kmh).pitch;
    EXPECT_NEAR(engine_sound->speed, c.kmh, 0.01f);
    EXPECT_EQ(EngineSound_Car::gear, c.gear) << c.ms << " units/s";
    EXPECT_NEAR(engine_sound->audio_pitch, pitch, 1e-3f);
    EXPECT_NEAR(source->pitch, pitch, 1e-3f);
    world().destroy(car);
    frames(1);
  }
}

TEST_F(EngineSoundTest, WithoutABodyTheCarSoundKeepsItsPitch) {
  engine::Object* loose = world().createObject("Engine_Sound");  // no parent, no body
  engine::AudioSource* source = loop(loose);
  source->pitch = 0.7f;
  auto* engine_sound = loose->addComponent<EngineSound_Car>();
  frames(3);
  EXPECT_EQ(source->pitch, 0.7f);
  EXPECT_EQ(engine_sound->audio_pitch, 1.0f);
}

TEST_F(EngineSoundTest, OtherVehiclesPitchIsSpeedOverTheMultiplierAndABadDivisorIsRefused) {
  engine::Log::clear();
  struct Case {
    float speed;       // units/s
    float multiplier;  // units/s per unit of pitch
    float pitch;       // expected; -1: left at its 0.5
  };
  for (Case c : {Case{20.0f, 20.0f, 1.0f}, Case{30.0f, 20.0f, 1.5f}, Case{10.0f, 40.0f, 0.25f},
                 Case{0.0f, 20.0f, 0.0f}, Case{10.0f, 0.0f, -1.0f}, Case{10.0f, -5.0f, -1.0f},
                 Case{10.0f, INFINITY, -1.0f}}) {
    // EngineSound_Cars takes both from its own object; EngineSound_Moto has them set.
    engine::Object* car = world().createObject("Taxi");
    body(car, c.speed);
    engine::AudioSource* car_loop = loop(car);
    car_loop->pitch = 0.5f;
    car->addComponent<EngineSound_Cars>()->multiplier = c.multiplier;

    engine::Object* bike = world().createObject("Motorbike");
    engine::RigidBody* bike_body = body(bike, c.speed);
    engine::Object* exhaust = world().createObject("Engine", bike);
    engine::AudioSource* bike_loop = loop(exhaust);
    bike_loop->pitch = 0.5f;
    auto* moto = bike->addComponent<EngineSound_Moto>();
    moto->engineSound = engine::Handle<engine::AudioSource>(bike_loop);
    moto->engineRigidbody = engine::Handle<engine::RigidBody>(bike_body);
    moto->multiplier = c.multiplier;

    frames(3);
    const float want = c.pitch < 0 ? 0.5f : c.pitch;
    EXPECT_NEAR(car_loop->pitch, want, 1e-4f) << c.speed << " / " << c.multiplier;
    EXPECT_NEAR(bike_loop->pitch, want, 1e-4f) << c.speed << " / " << c.multiplier;
    EXPECT_TRUE(std::isfinite(car_loop->pitch) && std::isfinite(bike_loop->pitch));
    world().destroy(car);
    world().destroy(bike);
    frames(1);
  }
  // Each bad divisor warned once per behaviour (3 cases x 2 behaviours), not every frame.
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Warning), 6);
}

// The start-up, driven by the shared driving flag as the mode switch sets it
// (0.8 s after the enter press) and clears it (0.65 s after the leave press).
class EngineStartTest : public EngineSoundTest {
 protected:
  void SetUp() override {
    car = world().createObject("Car_Driving");
    ignition = car->addComponent<engine::AudioSource>();
    ignition->clip = test::toneClip("ignition", 1.0);
    ignition->play_on_awake = false;
    engine::Object* engine_loop = world().createObject("Engine_Sound", car);
    running = loop(engine_loop);
    running->play_on_awake = true;
    start = car->addComponent<EngineStart>();
    start->_engine_audioSource = engine::Handle<engine::AudioSource>(running);
    start->onCreate();  // the reference is scene data, set before creation in a load
  }
  // Runs frames up to `t` seconds after the enter press, setting the flag
  // as the mode switch would.
  void runTo(double t, double leave_press = 1e9) {
    while (clock < t - 1e-6) {
      Buttons_Controller::driving_car = clock >= 0.8 - 1e-6 && clock < leave_press + 0.65 - 1e-6;
      world().frame(kFrame);
      clock += kFrame;
    }
  }
  engine::Object* car = nullptr;
  engine::AudioSource* ignition = nullptr;
  engine::AudioSource* running = nullptr;
  EngineStart* start = nullptr;
  double clock = 0.0;  // s since the enter press
};

TEST_F(EngineStartTest, IgnitionAt1_2sAndTheLoopAt2_0sAfterTheEnterPress) {
  struct Step {
    double t;
    bool started, ignition, loop;
  };
  for (Step s : {Step{0.5, false, false, false}, Step{0.85, true, false, false}, Step{1.18, true, false, false},
                 Step{1.25, true, true, false}, Step{1.97, true, true, false}, Step{2.05, true, true, true},
                 Step{4.0, true, false, true}}) {
    runTo(s.t);
    EXPECT_EQ(start->engine_started, s.started) << s.t << " s";
    EXPECT_EQ(ignition->isPlaying(), s.ignition) << s.t << " s";  // a 1 s clip
    EXPECT_EQ(running->enabled(), s.loop) << s.t << " s";
    EXPECT_EQ(running->isPlaying(), s.loop) << s.t << " s";
  }
}

TEST_F(EngineStartTest, LeavingStopsTheLoopAtOnceAndLeaving1_3sInKeepsItOff) {
  struct Case {
    double leave_press;  // s after the enter press
    bool loop_at_3s;
  };
  for (Case c : {Case{1.3, false}, Case{3.0, true}}) {
    runTo(3.0, c.leave_press);
    EXPECT_EQ(running->isPlaying(), c.loop_at_3s) << "leave at " << c.leave_press;
    runTo(4.0, c.leave_press);  // 3.65 s: every leave has cleared the flag
    EXPECT_FALSE(start->engine_started);
    EXPECT_FALSE(running->enabled());
    EXPECT_FALSE(running->isPlaying());
    // A fresh car and clock for the next case.
    world().destroy(car);
    frames(1);
    clock = 0.0;
    SetUp();
  }
}

TEST_F(EngineStartTest, OnlyTheDrivenCarStarts) {
  engine::Object* parked = world().createObject("Car_Idle");
  engine::Object* parked_loop = world().createObject("Engine_Sound", parked);
  engine::AudioSource* parked_running = loop(parked_loop);
  parked->setActive(false);
  auto* parked_start = parked->addComponent<EngineStart>();
  parked_start->_engine_audioSource = engine::Handle<engine::AudioSource>(parked_running);
  parked->setActive(true);
  runTo(2.5);
  EXPECT_TRUE(running->isPlaying());
  EXPECT_FALSE(parked_start->engine_started);
  EXPECT_FALSE(parked_running->enabled());
  EXPECT_FALSE(parked_running->isPlaying());
}

TEST_F(EngineStartTest, GettingInAgainStartsTheEngineAgain) {
  runTo(1.3);
  runTo(2.5, 1.3);  // left: flag off from 1.95 s
  EXPECT_FALSE(running->isPlaying());
  // In again: a fresh clock from the second press.
  clock = 0.0;
  runTo(0.9);
  EXPECT_TRUE(start->engine_started);
  EXPECT_FALSE(running->enabled());
  runTo(2.1);
  EXPECT_TRUE(running->isPlaying());
}

}  // namespace

#include "vehicles/player_enter_exit_controller.h"

namespace {

// The whole chain from the enter button: the mode switch's sequences set and
// clear the driving flag, and the engine follows it. When each sound started
// is read from the audio system's record of plays.
TEST(EngineStartWithTheModeSwitch, IgnitionAt1_2sAndTheLoopAt2_0sUnlessTheDriverLeavesFirst) {
  struct Case {
    double leave_press;  // s after the enter press; < 0: stays in
    bool loop_starts;
  };
  for (Case c : {Case{-1.0, true}, Case{1.3, false}, Case{2.5, true}}) {
    state::resetSharedState();
    test::AudioWorld audio(engine::AudioDeviceKind::Null);
    engine::World& world = audio.world;
    engine::Object* car = world.createObject("Car_Driving");
    auto* ignition = car->addComponent<engine::AudioSource>();
    ignition->play_on_awake = false;
    ignition->clip = test::toneClip("ignition", 0.5);
    engine::Object* sound = world.createObject("Engine_Sound", car);
    auto* running = sound->addComponent<engine::AudioSource>();
    running->clip = test::toneClip("engine_loop", 1.0);
    running->loop = true;
    car->setActive(false);  // fields first, as a template copy sets them
    auto* start = car->addComponent<EngineStart>();
    start->_engine_audioSource = engine::Handle<engine::AudioSource>(running);
    // The entry volume records the object that carries the car's enter/exit controller.
    engine::Object* seat = world.createObject("Seat", car);
    seat->addComponent<Player_EnterExit_Controller>();
    car->setActive(true);
    auto* modes = world.createObject("Buttons_Controller")->addComponent<Buttons_Controller>();
    world.frame(kFrame);
    Buttons_Controller::car_player_is_driving = engine::ObjectRef(seat);
    audio.audio->clearHistory();

    const double pressed = world.time().time;
    modes->enter_car = true;
    bool left = false;
    while (world.time().time - pressed < 3.5) {
      if (c.leave_press >= 0 && !left && world.time().time - pressed >= c.leave_press - 1e-6) {
        modes->exit_car = true;
        left = true;
      }
      world.frame(kFrame);
    }
    auto startedAt = [&](const char* clip) {
      for (const engine::PlayRecord& r : audio.audio->history())
        if (r.clip == clip) return r.time - pressed;
      return -1.0;
    };
    const std::string what = "leave at " + std::to_string(c.leave_press);
    EXPECT_NEAR(startedAt("ignition"), 1.2, 0.04) << what;
    if (c.loop_starts)
      EXPECT_NEAR(startedAt("engine_loop"), 2.0, 0.04) << what;
    else
      EXPECT_EQ(startedAt("engine_loop"), -1.0) << what;
    // Out of the car at the end of every run that left.
    EXPECT_EQ(running->isPlaying(), c.leave_press < 0) << what;
  }
}

}  // namespace

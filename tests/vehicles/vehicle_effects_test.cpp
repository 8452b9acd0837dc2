// Pops and bangs, brake lights, horn objects and the horn button, on small
// scenes: a driven car named "Car_Driving", a parked one named "Car_Idle".
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "state/shared_state.h"
#include "tests/engine/audio/audio_fixture.h"
#include "vehicles/audio_horn.h"
#include "vehicles/brakelights.h"
#include "vehicles/button_horn.h"
#include "vehicles/pops_and_bangs.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class EffectsTest : public ::testing::Test {
 protected:
  EffectsTest() : audio(engine::AudioDeviceKind::Null) { state::resetSharedState(); }
  engine::World& world() { return audio.world; }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) world().frame(dt);
  }
  // A car with a pops sound object under its body.
  engine::AudioSource* carWithPops(const std::string& name, double clip_seconds = 3.0) {
    engine::Object* car = world().createObject(name);
    engine::Object* body = world().createObject("Body", car);
    engine::Object* sound = world().createObject("Pops", body);
    auto* source = sound->addComponent<engine::AudioSource>();
    source->play_on_awake = false;
    source->clip = test::toneClip("pops", clip_seconds);
    sound->addComponent<PopsAndBangs>();
    return source;
  }
  void release(float rpm) {
    PopsAndBangs::car_rpm = rpm;
    PopsAndBangs::acceleration_stop = true;
  }
  test::AudioWorld audio;
};

TEST_F(EffectsTest, PopsStartFrom2000RpmOnTheDrivenCarOnly) {
  struct Case {
    float rpm;
    bool driven_first;  // which car is created (and so steps) first
    bool pops;
  };
  for (Case c : {Case{1999.0f, true, false}, Case{2000.0f, true, true}, Case{2000.0f, false, true},
                 Case{6500.0f, false, true}}) {
    engine::AudioSource* driven = nullptr;
    engine::AudioSource* parked = nullptr;
    if (c.driven_first) {
      driven = carWithPops("Car_Driving");
      parked = carWithPops("Car_Idle");
    } else {
      parked = carWithPops("Car_Idle");
      driven = carWithPops("Car_Driving");
    }
    frames(1);
    release(c.rpm);
    frames(1);
    EXPECT_EQ(driven->isPlaying(), c.pops) << c.rpm << " rpm";
    EXPECT_FALSE(parked->isPlaying()) << "a parked car never pops";
    EXPECT_FALSE(PopsAndBangs::acceleration_stop) << "the one-shot is taken";
    // Pressing again cuts the pops.
    PopsAndBangs::acceleration_start = true;
    frames(1);
    EXPECT_FALSE(driven->isPlaying());
    EXPECT_FALSE(PopsAndBangs::acceleration_start);
    world().destroy(driven->object().root());
    world().destroy(parked->object().root());
    frames(1);
  }
}

TEST_F(EffectsTest, FlagsAreClearedWhenNoCarIsDrivenAndDoNotFireLater) {
  engine::AudioSource* parked = carWithPops("Car_Idle");
  frames(1);
  release(4000.0f);
  PopsAndBangs::acceleration_start = true;
  frames(1);
  EXPECT_FALSE(PopsAndBangs::acceleration_stop);
  EXPECT_FALSE(PopsAndBangs::acceleration_start);
  EXPECT_FALSE(parked->isPlaying());
  // The parked car becomes the driven one: an old release does not pop it.
  parked->object().root()->setName("Car_Driving");
  frames(2);
  EXPECT_FALSE(parked->isPlaying());
}

TEST_F(EffectsTest, PopsStartSomewhereInTheFirstSecondInsideTheClipAtAPitchOf0_9To1_1) {
  struct Case {
    double clip_seconds;
    float latest;  // s: no start at or after this
  };
  for (Case c : {Case{3.0, 1.0f}, Case{0.4, 0.4f}}) {
    engine::AudioSource* pops = carWithPops("Car_Driving", c.clip_seconds);
    std::set<int> starts;  // in 10 ms bins
    float low_pitch = 2.0f, high_pitch = 0.0f;
    for (int i = 0; i < 40; ++i) {
      release(3000.0f);
      frames(1);
      ASSERT_TRUE(pops->isPlaying()) << c.clip_seconds << " s clip, release " << i;
      // Less than a frame has played since the start.
      const float start = pops->time() - kFrame * pops->pitch;
      EXPECT_GE(start, -0.002f);
      EXPECT_LT(start, c.latest);
      starts.insert(int(start * 100.0f));
      low_pitch = std::min(low_pitch, pops->pitch);
      high_pitch = std::max(high_pitch, pops->pitch);
      pops->stop();
    }
    EXPECT_GT(starts.size(), 10u) << "the start is random";
    EXPECT_GE(low_pitch, 0.9f);
    EXPECT_LE(high_pitch, 1.1f);
    EXPECT_LT(low_pitch, high_pitch);
    world().destroy(pops->object().root());
    frames(1);
  }
}

TEST_F(EffectsTest, BrakeLightsFlareOnlyOnTheDrivenCar) {
  struct Case {
    const char* car;
    bool braking;
    float brightness;
  };
  for (Case c : {Case{"Car_Driving", true, 1.0f}, Case{"Car_Driving", false, 0.4f},
                 Case{"Car_Idle", true, 0.7f}, Case{"Car_Idle", false, 0.4f}}) {
    engine::Object* car = world().createObject(c.car);
    engine::Object* light = world().createObject("BrakeLight_L", world().createObject("Rear", car));
    auto* flare = light->addComponent<engine::LensFlare>();
    auto* brakelight = light->addComponent<Brakelights>();
    Brakelights::braking = true;
    frames(1);
    EXPECT_FALSE(Brakelights::braking) << "cleared when a light is first active";
    EXPECT_EQ(brakelight->_lensFlare.get(), flare);
    EXPECT_EQ(flare->brightness, 0.4f);
    flare->brightness = 0.7f;  // a parked car's lights are left as they are
    Brakelights::braking = c.braking;
    frames(2);
    EXPECT_EQ(flare->brightness, c.brightness) << c.car << (c.braking ? " braking" : "");
    world().destroy(car);
    frames(1);
  }
}

TEST_F(EffectsTest, TwoHornsAtOnceHaveTheirOwnPitchFadeToSilenceAndLiveTwoSeconds) {
  std::vector<engine::AudioSource*> horns;
  std::vector<engine::ObjectRef> objects;
  for (int i = 0; i < 2; ++i) {
    engine::Object* o = world().createObject("Horn");
    auto* s = o->addComponent<engine::AudioSource>();
    s->clip = test::toneClip("horn", 3.0);
    o->addComponent<audio_horn>();
    horns.push_back(s);
    objects.emplace_back(o);
  }
  frames(1);
  for (engine::AudioSource* s : horns) {
    EXPECT_GE(s->pitch, 0.8f);
    EXPECT_LE(s->pitch, 1.2f);
  }
  EXPECT_NE(horns[0]->pitch, horns[1]->pitch);
  frames(29);  // 0.5 s
  EXPECT_NEAR(horns[0]->volume, 1.0f - 0.6f * 0.5f, 0.011f);
  frames(81);  // 1.85 s: faded out, never below 0
  EXPECT_EQ(horns[0]->volume, 0.0f);
  EXPECT_EQ(horns[1]->volume, 0.0f);
  frames(6);  // 1.95 s
  EXPECT_TRUE(objects[0].get() && objects[1].get());
  frames(6);  // 2.05 s
  EXPECT_FALSE(objects[0].get() || objects[1].get());
}

TEST_F(EffectsTest, TheHornButtonSelectsTheCarHornAndKeepsItsIconShown) {
  engine::Object* button = world().createObject("Button_Horn");
  engine::Object* icon = world().createObject("Icon", button);
  auto* source = button->addComponent<engine::AudioSource>();
  source->play_on_awake = false;
  source->clip = test::toneClip("click", 0.1);
  auto* horn = button->addComponent<Button_Horn>();
  horn->horn_image = engine::ObjectRef(icon);
  horn->horn_car = test::toneClip("car horn", 1.0);
  horn->horn_truck = test::toneClip("truck horn", 1.0);
  icon->setActive(false);
  frames(1);
  EXPECT_TRUE(icon->activeSelf());
  for (int value : {1, 0, 1}) {
    // As the button's handlers call it: by name, with the press value.
    EXPECT_TRUE(button->sendMessage("Horning", engine::MessageArg(value), engine::MessageMode::Required));
    EXPECT_EQ(source->clip, horn->horn_car);
    source->play();
    frames(1);
    EXPECT_TRUE(source->isPlaying()) << "selecting the clip again does not cut it";
  }
}

}  // namespace

#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "vehicles/camera_follow.h"
#include "vehicles/engine_sound_body.h"
#include "vehicles/engine_sound_car.h"
#include "vehicles/engine_start.h"
#include "vehicles/quadbikes_wheels.h"
#include "vehicles/swt_wagon.h"

namespace {

TEST(VehicleEffectsSceneData, EveryFieldIsReadFromSceneData) {
  using json = nlohmann::json;
  engine::Log::setEcho(false);
  engine::World world;
  engine::installPhysics(world);
  const json scene = {
      {"objects",
       json::array(
           {{{"name", "Car_Driving"},
             {"components", json::array({{{"type", "RigidBody"}, {"use_gravity", false}},
                                         {{"type", "AudioSource"}, {"play_on_awake", false}},
                                         {{"type", "EngineSound_Cars"}, {"multiplier", 12.5}},
                                         {{"type", "EngineStart"},
                                          {"_engine_audioSource", "Car_Driving/Engine_Sound"}}})},
             {"children",
              json::array({{{"name", "Engine_Sound"},
                            {"components", json::array({{{"type", "AudioSource"}, {"clip", "car_engine_mid"},
                                                         {"loop", true}},
                                                        {{"type", "EngineSound_Car"}, {"speed", 3.0},
                                                         {"audio_pitch", 0.5}}})}},
                           {{"name", "Light"},
                            {"components", json::array({{{"type", "LensFlare"}},
                                                        {{"type", "Brakelights"}, {"_lensFlare", "Car_Driving/Light"}}})}},
                           {{"name", "Pops"}, {"components", json::array({{{"type", "PopsAndBangs"}}})}}})}},
            {{"name", "Motorbike"},
             {"components", json::array({{{"type", "RigidBody"}},
                                         {{"type", "AudioSource"}},
                                         {{"type", "EngineSound_Moto"},
                                          {"engineSound", "Motorbike"},
                                          {"engineRigidbody", "Motorbike"},
                                          {"multiplier", 30}}})}},
            {{"name", "Camera"},
             {"components", json::array({{{"type", "CameraFollow"}, {"carTransform", "Car_Driving"},
                                         {"followSpeed", 3}, {"lookSpeed", 6}}})}},
            {{"name", "Wheel"},
             {"components", json::array({{{"type", "Quadbikes_Wheels"}, {"reference_for_rotation", "Camera"}}})}},
            {{"name", "Wagon"},
             {"components", json::array({{{"type", "SwtWagon"}, {"TargetConnection", "Motorbike"}, {"Speed", 4}}})}},
            {{"name", "Horn"}, {"components", json::array({{{"type", "AudioSource"}}, {{"type", "audio_horn"}}})}},
            {{"name", "Button_Horn"},
             {"components", json::array({{{"type", "AudioSource"}},
                                         {{"type", "Button_Horn"}, {"horn_image", "Wheel"}, {"horn_car", "horn_car"},
                                          {"horn_truck", "horn_truck"}, {"horn_moto", "horn_moto"}}})}}})}};
  world.scenes().addScene("Garage", scene);
  ASSERT_TRUE(world.loadSceneNow("Garage"));
  engine::Object* car = world.find("Car_Driving");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->getComponent<EngineSound_Cars>()->multiplier, 12.5f);
  EXPECT_EQ(car->getComponent<EngineStart>()->_engine_audioSource.get(),
            car->findChild("Engine_Sound")->getComponent<engine::AudioSource>());
  auto* sound = car->findChild("Engine_Sound")->getComponent<EngineSound_Car>();
  EXPECT_EQ(sound->speed, 3.0f);
  EXPECT_EQ(sound->audio_pitch, 0.5f);
  engine::Object* light = car->findChild("Light");
  EXPECT_EQ(light->getComponent<Brakelights>()->_lensFlare.get(), light->getComponent<engine::LensFlare>());
  EXPECT_NE(car->findChild("Pops")->getComponent<PopsAndBangs>(), nullptr);
  auto* moto = world.find("Motorbike")->getComponent<EngineSound_Moto>();
  EXPECT_EQ(moto->engineRigidbody.get(), world.find("Motorbike")->getComponent<engine::RigidBody>());
  EXPECT_EQ(moto->multiplier, 30.0f);
  auto* follow = world.find("Camera")->getComponent<CameraFollow>();
  EXPECT_EQ(follow->carTransform.get(), car);
  EXPECT_EQ(follow->followSpeed, 3.0f);
  EXPECT_EQ(follow->lookSpeed, 6.0f);
  EXPECT_EQ(world.find("Wheel")->getComponent<Quadbikes_Wheels>()->reference_for_rotation.get(), world.find("Camera"));
  auto* wagon = world.find("Wagon")->getComponent<SwtWagon>();
  EXPECT_EQ(wagon->TargetConnection.get(), world.find("Motorbike"));
  EXPECT_EQ(wagon->Speed, 4.0f);
  EXPECT_NE(world.find("Horn")->getComponent<audio_horn>(), nullptr);
  auto* button = world.find("Button_Horn")->getComponent<Button_Horn>();
  EXPECT_EQ(button->horn_image.get(), world.find("Wheel"));
  EXPECT_EQ(button->horn_car.name(), "horn_car");
  EXPECT_EQ(button->horn_moto.name(), "horn_moto");

  // A value of the wrong kind stops the load with the object and the field named.
  json bad = scene;
  bad["objects"][2]["components"][0]["followSpeed"] = "fast";
  world.scenes().addScene("Broken", bad);
  engine::Log::clear();
  EXPECT_FALSE(world.loadSceneNow("Broken"));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "followSpeed"));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Error, "Camera"));
}

}  // namespace

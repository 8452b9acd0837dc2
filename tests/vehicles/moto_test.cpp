// The motorbike's game behaviours: mounting and dismounting through the
// entry volume (one bike or two), the crash trigger with the camera steps,
// and the panel's horn, siren and pause.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/physics.h"
#include "engine/render/content/looks.h"
#include "engine/render/content/vehicles.h"
#include "state/shared_state.h"
#include "vehicles/buttons_controller.h"
#include "vehicles/buttons_moto.h"
#include "vehicles/crash_trigger_moto.h"
#include "vehicles/enter_trigger_moto.h"
#include "vehicles/player_vehicle_creator.h"
#include "tests/game_world.h"

using json = nlohmann::json;
using engine::Object;
using engine::Vec3;

// Stands in for the motorbike camera: records when each view step came.
class CameraSwitchProbe : public engine::Behaviour {
 public:
  std::vector<double> steps;  // scaled time of each "CameraSwitch"
  std::vector<uint64_t> frames;
  void CameraSwitch() {
    steps.push_back(time().time);
    frames.push_back(time().frameCount);
  }
};
ENGINE_REGISTER(CameraSwitchProbe) { t.method("CameraSwitch", &CameraSwitchProbe::CameraSwitch); }

namespace {

using testworld::gameAssets;
using testworld::logText;

constexpr float kFrame = 1.0f / 60.0f;

json object(const std::string& name, json components = json::array(), json extra = json::object()) {
  json o = {{"name", name}, {"components", components}};
  o.update(extra);
  return o;
}

class MotoTest : public ::testing::Test {
 protected:
  MotoTest() : world(gameAssets()) {}
  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
    engine::AudioOptions audio;
    audio.device = engine::AudioDeviceKind::Null;
    audio.warm_up_clips = false;
    engine::installAudio(world, audio);
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kFrame);
  }
  void seconds(float s) { frames(int(s / kFrame + 0.5f)); }
  void load(std::vector<json> objects) {
    world.scenes().addScene("Moto", {{"objects", objects}});
    ASSERT_TRUE(world.loadSceneNow("Moto"));
  }
  engine::World world;
};

// --- mounting and dismounting ------------------------------------------------

// A stand-in bike: a kinematic body with its entry volume, the rider and the
// two animation models; the character is a bare capsule moved by hand.
// References are paths from the top of the file: a scene's objects are
// named from the bike down, a template's from below its root.
json bike(const std::string& name, float x, bool in_template = false) {
  const std::string p = in_template ? "" : name + "/";
  return object(name, {{{"type", "RigidBody"}, {"is_kinematic", true}, {"use_gravity", false}}},
                {{"position", {x, 0, 0}},
                 {"children",
                  {object("Entry",
                          {{{"type", "BoxCollider"}, {"is_trigger", true}, {"size", {3, 2, 3}}},
                           {{"type", "Enter_Trigger_Moto"},
                            {"animation_enter_moto", p + "Mount"},
                            {"animation_exit_moto", p + "Dismount"},
                            {"rider", p + "Rider"}}},
                          {{"position", {0, 1, 0}}}),
                   object("Rider"), object("Mount", json::array(), {{"active", false}}),
                   object("Dismount", json::array(), {{"active", false}})}}});
}

class MountTest : public MotoTest {
 protected:
  void open(int bikes = 1, float b_at = 10) {
    std::vector<json> objects = {bike("Bike_A", 0)};
    if (bikes > 1) objects.push_back(bike("Bike_B", b_at));
    objects.push_back(object("Player", {{{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}},
                             {{"position", {-20, 0, 0}}}));
    objects.push_back(object("Walker", {{{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}},
                             {{"position", {-30, 0, 0}}}));
    load(objects);
    player = world.find("Player");
    bike_a = world.find("Bike_A");
    bike_b = world.find("Bike_B");
    ASSERT_TRUE(player && bike_a);
    frames(2);
  }
  void walkTo(float x, Object* who = nullptr) {
    (who ? who : player)->setPosition({x, 0, 0.5f});
    frames(3);  // a physics step or two
  }
  // By the bike's name in the file: its top object is renamed while the
  // player comes and goes.
  Object* part(const std::string& bike_name, const std::string& child) {
    Object* top = bike_name == "Bike_A" ? bike_a : bike_b;
    return top ? top->findChild(child) : nullptr;
  }
  bool shown(const std::string& bike_name, const std::string& child) {
    Object* o = part(bike_name, child);
    return o && o->activeInHierarchy();
  }
  Enter_Trigger_Moto* trigger(const std::string& bike_name) {
    Object* o = part(bike_name, "Entry");
    return o ? o->getComponent<Enter_Trigger_Moto>() : nullptr;
  }
  Object* player = nullptr;
  Object* bike_a = nullptr;
  Object* bike_b = nullptr;
};

TEST_F(MountTest, WalkingInShowsTheButtonAndNamesTheBikeWalkingOutUndoesBoth) {
  open();
  EXPECT_FALSE(shown("Bike_A", "Rider")) << "the seated rider is hidden when created";
  EXPECT_FALSE(Enter_Trigger_Moto::player_on_trigger);
  walkTo(0);
  EXPECT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  EXPECT_TRUE(world.find("Car_Driving"));
  EXPECT_EQ(trigger("Bike_A")->player.get(), player);
  walkTo(-20);
  EXPECT_FALSE(Enter_Trigger_Moto::player_on_trigger);
  EXPECT_TRUE(world.find("Car_Idle"));
  EXPECT_FALSE(world.find("Car_Driving"));
  // Colliders of any other name are ignored.
  walkTo(0, world.find("Walker"));
  EXPECT_FALSE(Enter_Trigger_Moto::player_on_trigger);
  EXPECT_TRUE(world.find("Car_Idle"));
}

TEST_F(MountTest, MountingHidesTheButtonForPointFourSecondsThenItDismounts) {
  open();
  walkTo(0);
  Enter_Trigger_Moto::enter_animation = true;
  frames(1);
  EXPECT_FALSE(Enter_Trigger_Moto::enter_animation) << "the request is consumed";
  EXPECT_FALSE(player->activeSelf());
  // Hung on the entry volume where it stood, but a top-level object: taking
  // the bike away never takes the character with it.
  EXPECT_EQ(player->parent(), nullptr);
  const Vec3 on_entry = part("Bike_A", "Entry")->inverseTransformPoint(player->position());
  struct Step { float until; bool button, mount, rider, busy; };
  float t = kFrame;
  for (const Step s : {Step{0.28f, false, true, false, true}, Step{0.38f, false, false, true, true},
                       Step{0.6f, true, false, true, false}}) {
    seconds(s.until - t);
    t = s.until;
    SCOPED_TRACE(s.until);
    EXPECT_EQ(Enter_Trigger_Moto::player_on_trigger, s.button);
    EXPECT_EQ(shown("Bike_A", "Mount"), s.mount);
    EXPECT_EQ(shown("Bike_A", "Rider"), s.rider);
    EXPECT_EQ(trigger("Bike_A")->entering_exiting_moto, s.busy);
  }
  EXPECT_TRUE(trigger("Bike_A")->ridden());
  // The bike turns and leans while ridden; the character comes off it
  // upright, keeping the heading it turned to with the bike.
  Object* a = part("Bike_A", "Entry")->parent();
  a->setPositionAndRotation({3, 0, 4}, engine::eulerDegrees({0, 40, 15}));
  frames(2);
  const Vec3 followed = part("Bike_A", "Entry")->transformPoint(on_entry);
  EXPECT_LT(glm::length(player->position() - followed), 1e-3f) << "the hidden character rides along";
  Enter_Trigger_Moto::exit_animation = true;
  frames(1);
  EXPECT_FALSE(shown("Bike_A", "Rider"));
  EXPECT_TRUE(shown("Bike_A", "Dismount"));
  EXPECT_FALSE(Enter_Trigger_Moto::player_on_trigger);
  seconds(0.32f);
  EXPECT_FALSE(shown("Bike_A", "Dismount"));
  EXPECT_TRUE(player->activeSelf());
  EXPECT_EQ(player->parent(), nullptr);
  const Vec3 e = player->eulerAngles();
  EXPECT_NEAR(e.x, 0.0f, 1e-3f);
  EXPECT_NEAR(e.z, 0.0f, 1e-3f);
  EXPECT_NEAR(e.y, 40.0f, 0.01f);
  seconds(0.12f);
  EXPECT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  EXPECT_FALSE(trigger("Bike_A")->ridden());
}

TEST_F(MountTest, ASecondRequestWhileMountingOnlyEndsTheBusyStateEarly) {
  open();
  walkTo(0);
  Enter_Trigger_Moto::enter_animation = true;
  frames(1);
  seconds(0.1f);
  Enter_Trigger_Moto::enter_animation = true;  // pressed again, 0.1 s into the first
  frames(1);
  EXPECT_TRUE(shown("Bike_A", "Mount"));
  seconds(0.12f);  // the second one has waited its 0.1 s
  EXPECT_FALSE(trigger("Bike_A")->entering_exiting_moto);
  EXPECT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  EXPECT_TRUE(shown("Bike_A", "Mount")) << "the first one still plays";
  seconds(0.1f);
  EXPECT_FALSE(shown("Bike_A", "Mount"));
  EXPECT_TRUE(shown("Bike_A", "Rider"));
}

TEST_F(MountTest, OnlyTheBikeThePlayerIsAtActsOnTheSharedRequests) {
  open(2);
  walkTo(10);  // at Bike_B
  Enter_Trigger_Moto::enter_animation = true;
  frames(1);
  EXPECT_TRUE(shown("Bike_B", "Mount"));
  EXPECT_FALSE(shown("Bike_A", "Mount"));
  EXPECT_TRUE(trigger("Bike_B")->ridden());
  EXPECT_FALSE(trigger("Bike_A")->ridden());
  seconds(0.5f);
  EXPECT_TRUE(shown("Bike_B", "Rider"));
  EXPECT_FALSE(shown("Bike_A", "Rider"));
  Enter_Trigger_Moto::exit_animation = true;
  frames(1);
  EXPECT_TRUE(shown("Bike_B", "Dismount"));
  EXPECT_FALSE(shown("Bike_A", "Dismount"));
  seconds(0.5f);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_FALSE(shown("Bike_B", "Rider"));
}

TEST_F(MountTest, WithTwoVolumesOverlappingTheLastOneEnteredIsTheBikeThePlayerIsAt) {
  open(2, 2.6f);  // the volumes are 3 m wide: they share 0.4 m
  walkTo(1.3f);   // in both, Bike_A's first
  walkTo(-0.8f);  // back out of Bike_B's only
  EXPECT_TRUE(Enter_Trigger_Moto::player_on_trigger) << "still at Bike_A";
  walkTo(1.3f);   // into Bike_B's again: the latest
  Enter_Trigger_Moto::enter_animation = true;
  frames(1);
  EXPECT_TRUE(shown("Bike_B", "Mount"));
  EXPECT_FALSE(shown("Bike_A", "Mount"));
}

TEST_F(MountTest, RequestsNoBikeCanServeAreDropped) {
  open(2);
  // A dismount with nobody riding, the player standing at a bike: nothing.
  walkTo(0);
  Enter_Trigger_Moto::exit_animation = true;
  frames(1);
  EXPECT_FALSE(Enter_Trigger_Moto::exit_animation);
  EXPECT_FALSE(shown("Bike_A", "Dismount"));
  EXPECT_TRUE(player->activeSelf());
  // A mount with the player at no bike: dropped, so walking up to one
  // later does not mount it by itself.
  walkTo(-20);
  Enter_Trigger_Moto::enter_animation = true;
  frames(1);
  EXPECT_FALSE(Enter_Trigger_Moto::enter_animation);
  walkTo(10);
  seconds(0.5f);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_FALSE(shown("Bike_B", "Mount"));
  EXPECT_FALSE(shown("Bike_B", "Rider"));
  EXPECT_TRUE(Enter_Trigger_Moto::player_on_trigger) << "it may be mounted";
}

TEST_F(MountTest, ABikeAddedOrTakenAwayKeepsTheButtonTruthful) {
  world.scenes().addTemplate("Spare", bike("Spare", 0, true));
  open();
  walkTo(0);
  ASSERT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  // A spare bike placed far away while the player stands at Bike_A.
  std::string error;
  const engine::TemplateRef spare(world.scenes().templateByName("Spare", error));
  ASSERT_TRUE(world.instantiate(spare, Vec3(40, 0, 0), engine::Quat(1, 0, 0, 0))) << error << logText();
  frames(2);
  EXPECT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  // Bike_A taken away (a wreck, a swap): nobody mounts it.
  part("Bike_A", "Entry")->parent()->setActive(false);
  frames(1);
  EXPECT_FALSE(Enter_Trigger_Moto::player_on_trigger);
}

// A bike taken away under its rider (a wreck removed, a deactivated
// showroom): the character stands again beside where the bike was, upright,
// and the mode switch is asked to go back on foot.
TEST_F(MountTest, ABikeTakenAwayWhileRiddenPutsTheCharacterBackOnItsFeetBesideIt) {
  struct Case {
    const char* bike;
    float x;         // where it stands
    bool destroy;    // else deactivated
    float mounted;   // s after the mounting request (under 0.3: still getting on)
  };
  open(2, 10);
  for (const Case c : {Case{"Bike_A", 0, false, 0.6f}, Case{"Bike_B", 10, true, 0.1f}}) {
    SCOPED_TRACE(c.bike);
    Buttons_Controller::exit_moto = false;
    Buttons_Controller::driving_moto = true;  // as the mode switch set it at the press
    walkTo(c.x);
    Enter_Trigger_Moto::enter_animation = true;
    frames(1);
    seconds(c.mounted);
    ASSERT_TRUE(trigger(c.bike)->ridden());
    ASSERT_FALSE(player->activeSelf());
    // Ridden off somewhere, turned and leaning.
    Object* top = part(c.bike, "Entry")->parent();
    const Vec3 at(c.x + 2, 0, 6);
    top->setPositionAndRotation(at, engine::eulerDegrees({0, 90, 20}));
    frames(2);
    const Vec3 heading = engine::eulerDegrees({0, 90, 0}) * engine::kForward;
    Object* rider = part(c.bike, "Rider");
    if (c.destroy) world.destroy(top);
    else top->setActive(false);
    frames(1);
    ASSERT_EQ(world.find("Player"), player) << "the character outlives the bike";
    EXPECT_TRUE(player->activeSelf());
    EXPECT_EQ(player->parent(), nullptr);
    EXPECT_GT(player->up().y, 0.999f) << "upright";
    EXPECT_GT(glm::dot(player->forward(), heading), 0.999f) << "facing the bike's way";
    const Vec3 off = player->position() - at;
    const float beside = std::abs(glm::dot(off, glm::cross(engine::kUp, heading)));
    EXPECT_GE(beside, 0.9f - 1e-3f) << "clear of the bike";
    EXPECT_LE(glm::length(Vec3(off.x, 0, off.z)), 2.3f) << "beside it";
    EXPECT_NEAR(off.y, 0.0f, 1e-3f) << "on the bike's ground";
    if (!c.destroy) {
      EXPECT_FALSE(rider->activeSelf()) << "the rider hidden";
    }
    EXPECT_TRUE(Buttons_Controller::exit_moto) << "back on foot";
    EXPECT_FALSE(Enter_Trigger_Moto::player_on_trigger);
    if (!c.destroy) {
      EXPECT_FALSE(trigger(c.bike)->ridden());
    }
  }
}

// --- the crash ------------------------------------------------------------------

class CrashTest : public MotoTest {
 protected:
  // The real bike with its rider, a crash volume ahead of the front wheel,
  // and a stand-in camera that records its view steps.
  void open() {
    load({object("Ground", {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}}}, {{"position", {0, -0.5, 0}}}),
          object("Camera_Moto", {{{"type", "CameraSwitchProbe"}}})});
    engine::PersonLookData look;
    root = engine::kits::buildMotorbike(world, *engine::findVehicle("motorbike"), engine::kits::MotorbikeTuning{}, &look);
    bike = root->getComponent<engine::kits::MotorbikePhysicsController>();
    Object* crash = world.createObject("Crash_Trigger", root);
    crash->setLocalPosition({0, 0.8f, 1.6f});
    auto* box = crash->addComponent<engine::BoxCollider>();
    box->is_trigger = true;
    box->size = Vec3(0.6f, 0.8f, 0.6f);
    trigger = crash->addComponent<CrashTrigger_Moto>();
    probe = world.find("Camera_Moto")->getComponent<CameraSwitchProbe>();
    frames(30);  // settled on its wheels
  }
  // A static block inside the crash volume, clear of the bike's own body.
  void obstacle(const std::string& name) {
    Object* o = world.createObject(name);
    o->setPosition(root->transformPoint({0, 0.8f, 1.7f}));
    o->addComponent<engine::BoxCollider>()->size = Vec3(0.4f, 0.5f, 0.2f);
  }
  engine::kits::MotorbikeRider* rider() const { return bike->riderComponent(); }

  Object* root = nullptr;
  engine::kits::MotorbikePhysicsController* bike = nullptr;
  CrashTrigger_Moto* trigger = nullptr;
  CameraSwitchProbe* probe = nullptr;
};

TEST_F(CrashTest, NamedObstaclesThrowTheRiderAndStepTheCameraFourAndFourTimes) {
  struct Case { const char* name; bool crash; };
  for (const Case c : {Case{"Collider1", true}, Case{"Collider2", true}, Case{"Collider3", true},
                       Case{"Collider", false}, Case{"collider2", false}, Case{"Collider4", false}}) {
    SCOPED_TRACE(c.name);
    open();
    ASSERT_FALSE(rider()->thrown());
    const double t0 = world.time().time;
    obstacle(c.name);
    seconds(6.0f);
    EXPECT_EQ(rider()->thrown(), c.crash);
    EXPECT_EQ(bike->crashed(), c.crash);
    if (!c.crash) {
      EXPECT_TRUE(probe->steps.empty());
      continue;
    }
    ASSERT_EQ(probe->steps.size(), 8u);
    EXPECT_LT(probe->steps[0] - t0, 0.1) << "the first step comes right after the crash";
    for (int i = 1; i < 8; ++i) {
      // Four steps within about 0.05 s, four more about 5 s later.
      const double base = i < 4 ? 0.0 : 5.0;
      EXPECT_GT(probe->steps[i] - probe->steps[0], base) << i;
      EXPECT_LT(probe->steps[i] - probe->steps[0], base + 0.15) << i;
      if (i != 4) {
        EXPECT_GT(probe->frames[i], probe->frames[i - 1]) << "each step in its own frame";
      }
    }
  }
}

TEST_F(CrashTest, ASecondCrashStepsTheCameraBesideTheFirstAndAParkedBikeNeverCrashes) {
  open();
  obstacle("Collider1");
  seconds(0.5f);
  obstacle("Collider3");  // the fallen bike slides into the next block: the same crash
  seconds(0.5f);
  EXPECT_EQ(probe->steps.size(), 4u);
  bike->recover();  // on again 1 s after the crash, and into a third block
  seconds(0.2f);
  ASSERT_FALSE(rider()->thrown());
  obstacle("Collider2");
  seconds(6.5f);
  EXPECT_TRUE(rider()->thrown());
  EXPECT_EQ(probe->steps.size(), 16u) << "two rounds side by side";

  open();
  rider()->object().setActive(false);  // parked: nobody rides it
  obstacle("Collider2");
  seconds(1.0f);
  EXPECT_TRUE(probe->steps.empty());
  EXPECT_FALSE(bike->crashed());
  rider()->object().setActive(true);
  seconds(0.2f);
  EXPECT_FALSE(rider()->thrown()) << "mounting later does not throw the rider";
}

TEST_F(CrashTest, MountingAfterACrashStandsTheBikeUpAndSeatsTheRider) {
  open();
  Object* entry = world.createObject("Entry", root);
  entry->setLocalPosition({-0.8f, 0.9f, 0});
  auto* box = entry->addComponent<engine::BoxCollider>();
  box->is_trigger = true;
  box->size = Vec3(1.2f, 1.8f, 2.0f);
  auto* moto = entry->addComponent<Enter_Trigger_Moto>();
  Object* player = world.createObject("Player");
  player->addComponent<engine::CapsuleCollider>()->center = Vec3(0, 0.9f, 0);
  player->setPosition(root->transformPoint({-0.9f, 0, 0}));
  frames(5);
  EXPECT_FALSE(rider()->object().activeSelf()) << "the rider hides when the volume starts";
  ASSERT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  Enter_Trigger_Moto::enter_animation = true;
  seconds(0.5f);
  ASSERT_TRUE(moto->ridden());
  obstacle("Collider2");
  seconds(2.0f);
  ASSERT_TRUE(rider()->thrown());
  world.destroy(world.find("Collider2"));  // stood up where it lies, clear of the block
  Enter_Trigger_Moto::exit_animation = true;
  seconds(0.5f);
  EXPECT_TRUE(player->activeSelf());
  Enter_Trigger_Moto::enter_animation = true;
  seconds(0.5f);
  EXPECT_FALSE(rider()->thrown());
  EXPECT_FALSE(bike->crashed());
  EXPECT_LT(std::abs(bike->lean()), 10.0f);
}

// --- horn, siren, pause -----------------------------------------------------------

class PanelTest : public MotoTest {
 protected:
  void open() {
    world.scenes().addTemplate("Pause_Panel", object("Pause_Panel"));
    auto source = [](const char* clip, bool loop) {
      return json::array({{{"type", "AudioSource"}, {"clip", clip}, {"loop", loop}, {"play_on_awake", false}}});
    };
    load({object("Buttons_Moto",
                 {{{"type", "Buttons_Moto"},
                   {"horn_object", "Buttons_Moto/Horn"},
                   {"siren_object_01", "Buttons_Moto/Siren_1"},
                   {"siren_object_02", "Buttons_Moto/Siren_2"},
                   {"pause", "Pause_Panel"}}},
                 {{"children",
                   {object("Horn", source("horn_moto", true)), object("Siren_1", source("siren_wail", true)),
                    object("Siren_2", source("siren_yelp", true))}}})});
    panel = world.find("Buttons_Moto")->getComponent<Buttons_Moto>();
    frames(1);
  }
  bool playing(const char* name) {
    return world.find(name)->getComponent<engine::AudioSource>()->isPlaying();
  }
  Buttons_Moto* panel = nullptr;
};

TEST_F(PanelTest, SirenPressesStepFirstToneSecondToneSilence) {
  Buttons_Moto::siren = 2.0f;  // left over from another scene
  Buttons_Moto::horn = 1.0f;
  open();
  EXPECT_EQ(Buttons_Moto::siren, 0.0f) << "silent when first active";
  EXPECT_EQ(Buttons_Moto::horn, 0.0f);
  struct Press { float step; bool first, second; };
  for (const Press p : {Press{1, true, false}, Press{2, false, true}, Press{0, false, false}, Press{1, true, false}}) {
    panel->Siren();
    frames(1);
    SCOPED_TRACE(p.step);
    EXPECT_EQ(Buttons_Moto::siren, p.step);
    EXPECT_EQ(playing("Siren_1"), p.first);
    EXPECT_EQ(playing("Siren_2"), p.second);
  }
  // The panel closes when the rider gets off: the siren falls silent.
  world.find("Buttons_Moto")->setActive(false);
  EXPECT_EQ(Buttons_Moto::siren, 0.0f);
}

TEST_F(PanelTest, TheHornSoundsWhileHeld) {
  open();
  panel->Horn(1.0f);
  frames(1);
  EXPECT_EQ(Buttons_Moto::horn, 1.0f);
  EXPECT_TRUE(playing("Horn"));
  panel->Horn(0.0f);
  frames(1);
  EXPECT_EQ(Buttons_Moto::horn, 0.0f);
  EXPECT_FALSE(playing("Horn"));
}

TEST_F(PanelTest, PauseOpensOnePanelNamedPause) {
  open();
  panel->PauseGame();
  panel->PauseGame();  // a second press in the same frame
  frames(1);
  panel->PauseGame();
  frames(1);
  EXPECT_EQ(world.findAll("Pause").size(), 1u);
  EXPECT_FALSE(world.find("Pause_Panel")) << "the copy is named Pause";
  world.destroy(world.find("Pause"));  // closed
  frames(1);
  panel->PauseGame();
  frames(1);
  EXPECT_EQ(world.findAll("Pause").size(), 1u);
}

}  // namespace

// --- the motorbike templates of the cities ----------------------------------------

TEST_F(MotoTest, TheShowroomMotorbikeAndTheSpareLoadParkedAndOnlyTheOneAtThePlayerMounts) {
  // The player chose vehicle 10 (the motorbike): with the spare parked in
  // the city there are two bikes, one at the spawn point, one 8 m away.
  Player_Vehicle_Creator::vehicle_selected = 10;
  std::vector<std::string> list;
  for (int i = 1; i <= 9; ++i) list.push_back("Vehicle_" + std::to_string(i));
  list.push_back("Player_Vehicle_10");
  load({object("Ground", {{{"type", "BoxCollider"}, {"size", {200, 1, 200}}}}, {{"position", {0, -0.5, 0}}}),
        object("Vehicle_Creator", json::array(), {{"position", {0, 0.05, 0}}}),
        object("Vehicles", {{{"type", "Player_Vehicle_Creator"}, {"vehicles", list}}}),
        object("Motorbike_Parked", json::array(), {{"template", "Motorbike_Parked"}, {"position", {8, 0.05, 0}}}),
        object("Player", {{{"type", "CapsuleCollider"}, {"center", {0, 0.9, 0}}, {"radius", 0.3}, {"height", 1.8}}},
               {{"position", {-20, 0, 0}}})});
  seconds(1.0f);
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u) << logText();
  Object* own = world.find("Car_Idle");
  Object* spare = world.find("Motorbike_Parked");
  ASSERT_TRUE(own && spare) << logText();
  for (Object* b : {own, spare}) {
    SCOPED_TRACE(b->name());
    auto* bike = b->getComponent<engine::kits::MotorbikePhysicsController>();
    ASSERT_TRUE(bike);
    ASSERT_TRUE(bike->rider.get());
    EXPECT_FALSE(bike->rider->activeSelf()) << "nobody rides a parked bike";
    EXPECT_GT(b->up().y, 0.99f) << "standing on its wheels";
    EXPECT_FALSE(bike->crashed());
    EXPECT_LT(b->findChild("Engine_Sound")->getComponent<engine::AudioSource>()->pitch, 0.01f)
        << "a standing engine is silent";
  }
  world.find("Player")->setPosition(spare->position() + Vec3(1.2f, 0, 0));
  frames(3);
  ASSERT_TRUE(Enter_Trigger_Moto::player_on_trigger);
  Enter_Trigger_Moto::enter_animation = true;
  frames(1);
  EXPECT_TRUE(spare->findChild("Mount_Model")->activeSelf());
  EXPECT_FALSE(own->findChild("Mount_Model")->activeSelf());
  seconds(0.5f);
  EXPECT_TRUE(spare->getComponent<engine::kits::MotorbikePhysicsController>()->rider->activeSelf());
  EXPECT_FALSE(own->getComponent<engine::kits::MotorbikePhysicsController>()->rider->activeSelf());
}

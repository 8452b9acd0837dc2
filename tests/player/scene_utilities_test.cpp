// Scene utility behaviours: timed removal and spawning, spinners, the
// sliding target, the scene-change volume and the first-person walker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "player/character_control.h"
#include "player/movers.h"
#include "player/timed_props.h"

using json = nlohmann::json;

namespace {

// Each test describes a small scene as JSON, loads it into a real world with physics installed,
// steps that world in fixed frames and then looks objects up by name or tag to see what the
// components did. open() must come before run(), and a test that opens several scenes replaces the
// previous one each time. The world and its input belong to the fixture, while the engine log is
// shared between tests and is cleared in SetUp.
class SceneUtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
  }
  // The Crate template is registered with the scene because the spawners copy it by name. The
  // ASSERT leaves only this helper when it fails, not the calling test.
  void open(json objects) {
    world.scenes().addScene("Props", {{"objects", objects}, {"templates", {{"Crate", {{"name", "Crate"}, {"tag", "Crate"}}}}}});
    ASSERT_TRUE(world.loadSceneNow("Props"));
  }
  // Frames of 0.05 s until `seconds` of game time have passed.
  void run(float seconds) {
    // Adding 0.5 rounds to the nearest frame, since 0.9 / 0.05 may land just under 18 in floats
    // and truncation would then lose a frame.
    for (int i = 0, n = int(seconds / kFrame + 0.5f); i < n; ++i) {
      world.frame(kFrame);
      // Ends the input's frame after the world has read it, so mouse motion added before run()
      // counts in one frame only.
      world.input().beginFrame();
    }
  }
  size_t crates() const { return world.findObjectsWithTag("Crate").size(); }
  static constexpr float kFrame = 0.05f;
  engine::World world;
};

// Takes the fields by value, so the caller's case table stays as it was for later use.
json spawner(json fields) {
  fields["type"] = "AutoSpawner";
  fields["Template"] = "Crate";
  return {{"name", "Spawner"}, {"position", {3, 0, 1}}, {"components", {fields}}};
}

TEST_F(SceneUtilitiesTest, AutoSpawnerSpawnsOnceOrAtItsRateAndARateOfZeroSpawnsOnce) {
  struct Case {
    json fields;
    std::vector<size_t> after_each_second;  // copies after 1, 2, 3, 4 s
    bool warns;
  };
  // Without fields the first copy appears between 1 and 2 s. A RepeatingTime of 0 or -1 must give
  // one copy plus a warning, even with Repeat set.
  const Case cases[] = {
      {json::object(), {0, 1, 1, 1}, false},
      {{{"Repeat", true}}, {0, 1, 2, 3}, false},  // at 2, 3, 4 s
      {{{"Repeat", true}, {"RepeatingTime", 0}}, {0, 1, 1, 1}, true},
      {{{"Repeat", true}, {"RepeatingTime", -1}, {"TimeToSpawn", 0.5}}, {1, 1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    // The last two cases both warn, so a line left by one must not satisfy the other.
    engine::Log::clear();
    open({spawner(c.fields)});
    std::vector<size_t> seen;
    for (int s = 0; s < 4; ++s) {
      run(1.0f);
      seen.push_back(crates());
    }
    EXPECT_EQ(seen, c.after_each_second);
    EXPECT_EQ(engine::Log::contains(engine::LogLevel::Warning, "spawns once"), c.warns);
  }
  EXPECT_EQ(world.findObjectsWithTag("Crate").front()->position(), engine::Vec3(3, 0, 1)) << "at the spawner";
}

TEST_F(SceneUtilitiesTest, AutoDestroyAndAutoDisableActAfterTheirTime) {
  open({{{"name", "Gone"}, {"components", {{{"type", "AutoDestroy"}, {"SecondsToDestroy", 1.5}}}}},
        {{"name", "Off"}, {"components", {{{"type", "AutoDisable"}, {"SecondsToDisable", 1.0}}}}}});
  run(0.9f);
  EXPECT_NE(world.find("Gone"), nullptr);
  EXPECT_NE(world.find("Off"), nullptr);
  // Now at 1.1 s, past the 1.0 s disable and short of the 1.5 s destroy. find() gives null for a
  // deactivated object too.
  run(0.2f);
  EXPECT_EQ(world.find("Off"), nullptr) << "deactivated";
  EXPECT_NE(world.find("Gone"), nullptr);
  run(0.5f);
  EXPECT_EQ(world.find("Gone"), nullptr);
}

TEST_F(SceneUtilitiesTest, AutoRotatorTurnsInItsOwnOrTheWorldsAxes) {
  // Both start pitched down 90 degrees and turn 90 degrees "about y".
  auto spinner = [](const char* name, const char* space) {
    return json{{"name", name},
                {"rotation", {90, 0, 0}},
                {"components", {{{"type", "AutoRotator"}, {"Speed", 1}, {"RotateAxis", {0, 90, 0}}, {"Space", space}}}}};
  };
  // Speed 1 with 90 on y makes a quarter turn in the one second run. With the spaces swapped,
  // either vector below would swing sideways and its dot product would be near 0.
  open({spinner("Local", "local"), spinner("World", "world")});
  run(1.0f);
  const engine::Vec3 local_up = world.find("Local")->up(), world_fwd = world.find("World")->forward();
  // In its own axes it turns about its own up (which points along +z): its up stays.
  EXPECT_NEAR(glm::dot(local_up, engine::Vec3(0, 0, 1)), 1.0f, 1e-3f);
  // About the world's up its forward (pointing down) stays down.
  EXPECT_NEAR(glm::dot(world_fwd, engine::Vec3(0, -1, 0)), 1.0f, 1e-3f);
}

TEST_F(SceneUtilitiesTest, TheTargetSlidesAndTurnsBackAtWalls) {
  auto wall = [](const char* name, float x) {
    return json{{"name", name}, {"position", {x, 0.5, 0}}, {"components", {{{"type", "BoxCollider"}, {"size", {0.2, 2, 2}}}}}};
  };
  // The walls are 0.2 thick and centred at -2 and 2, so their inner faces are at -1.9 and 1.9.
  open({wall("WallL", -2), wall("WallR", 2),
        {{"name", "Target"}, {"components", {{{"type", "ShootTargetMovement"}, {"Speed", 3}, {"rightmovement", true}}}}}});
  float lowest = 0, highest = 0;
  // 120 frames are 6 s, enough to reach both sides. The extremes are kept because the final
  // position alone would not show the turns.
  for (int i = 0; i < 120; ++i) {
    run(kFrame);
    const float x = world.find("Target")->position().x;
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  EXPECT_GT(highest, 1.0f) << "it went right";
  EXPECT_LT(lowest, -1.0f) << "it came back and went left";
  EXPECT_LT(highest, 2.0f);
  EXPECT_GT(lowest, -2.0f);
}

TEST_F(SceneUtilitiesTest, TheTransitionVolumeOpensItsSceneForThePlayerOnly) {
  world.scenes().addScene("Hub", {{"objects", {{{"name", "Hub_Marker"}}}}});
  auto walker = [](const char* name, const char* tag) {
    return json{{"name", name}, {"tag", tag}, {"position", {-3, 0.5, 0}},
                {"components", {{{"type", "BoxCollider"}, {"size", {0.5, 0.5, 0.5}}}, {{"type", "RigidBody"}, {"is_kinematic", true}}}}};
  };
  for (const char* tag : {"Untagged", "Player"}) {
    SCOPED_TRACE(tag);
    open({walker("Walker", tag),
          {{"name", "Gate"}, {"position", {0, 0.5, 0}},
           {"components", {{{"type", "BoxCollider"}, {"size", {1, 2, 1}}, {"is_trigger", true}}, {{"type", "SimpleLevelTransition"}}}}}});
    // The walker starts at x = -3, clear of the gate's -0.5 to 0.5, so this move makes it enter
    // the volume.
    world.find("Walker")->setPosition({0, 0.5, 0});
    run(0.2f);
    // The std::string makes this compare the text of the tag, not two pointers.
    EXPECT_EQ(world.sceneName(), std::string(tag) == "Player" ? "Hub" : "Props");
  }
}

TEST_F(SceneUtilitiesTest, TheWalkersPitchStopsAtSeventyAndTheExcessIsUndoneFirst) {
  open({{{"name", "Walker"},
         {"components", {{{"type", "CharacterMotion"}}, {{"type", "CharacterControl"}}}},
         {"children", {{{"name", "Camera"}}}}}});
  auto look = [&](float dy_pixels) {  // window pixels: negative moves the mouse up
    world.input().addMouseMotion({0, dy_pixels});
    run(kFrame);
  };
  look(-1500);  // 150 degrees up
  auto* control = world.find("Walker")->getComponent<CharacterControl>();
  // xRotation keeps the unlimited sum, at 10 pixels a degree. Only the camera's angle is limited.
  EXPECT_FLOAT_EQ(control->xRotation, -150.0f);
  EXPECT_NEAR(world.find("Walker")->findChild("Camera")->localEulerAngles().x, -70.0f, 1e-3f);
  // The sum goes from -150 to -100, so the camera stays at -70. Had the limited angle been stored,
  // it would already read -20.
  look(500);  // 50 degrees back down: still past the limit
  EXPECT_NEAR(world.find("Walker")->findChild("Camera")->localEulerAngles().x, -70.0f, 1e-3f);
  // -100 + 90 leaves -10, inside the limit, so the camera follows again.
  look(900);  // 90 more: 10 degrees up
  EXPECT_NEAR(world.find("Walker")->findChild("Camera")->localEulerAngles().x, -10.0f, 1e-3f);
}

}  // namespace

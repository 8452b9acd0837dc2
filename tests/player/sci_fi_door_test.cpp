// The sliding double door, on its own and as the city's shop door template.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "player/sci_fi_door.h"
#include "player/third_person_controller.h"

using json = nlohmann::json;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void expectNear(const Vec3& got, const Vec3& want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

std::string lastLine() {
  const auto lines = engine::Log::lines();
  return lines.empty() ? std::string() : lines.back().text;
}

class SciFiDoorTest : public ::testing::Test {
 protected:
  static engine::WorldOptions withAssets() {
    engine::WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;
    return o;
  }
  SciFiDoorTest() : world(withAssets()) {}
  void SetUp() override {
    engine::Log::setEcho(false);
    engine::Log::clear();
    engine::installPhysics(world);
  }
  // The character at `character`; the scene's other objects after it. Its
  // own behaviour is switched off once everything has found it, so nothing
  // but the test moves it.
  void open(const Vec3& character, json objects) {
    objects.insert(objects.begin(), json{{"name", "Player"}, {"position", {character.x, character.y, character.z}},
                                         {"components", {{{"type", "ThirdPersonController"}}}}});
    world.scenes().addScene("Door", {{"objects", objects}});
    ASSERT_TRUE(world.loadSceneNow("Door")) << lastLine();
    ThirdPersonController* c = world.find("Player")->getComponent<ThirdPersonController>();
    ASSERT_NE(c, nullptr);
    c->setEnabled(false);
  }
  void run(float seconds) {
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) {
      world.frame(kFrame);
      world.input().beginFrame();
    }
  }
  engine::World world;
};

// A door at the origin turned to face +X, so its right axis is world -Z.
json door() {
  return {{"name", "Door"},
          {"rotation", {0, 90, 0}},
          {"components", {{{"type", "SciFiDoor"}, {"LeftDoor", "Door/Left"}, {"RightDoor", "Door/Right"}}}},
          {"children", {{{"name", "Left"}, {"position", {-0.6, 0, 0}}}, {{"name", "Right"}, {"position", {0.6, 0, 0}}}}}};
}

TEST_F(SciFiDoorTest, OpensOnlyForACharacterStrictlyCloserThanItsDistance) {
  struct Case {
    float distance;  // of the character from the door's own position
    bool opens;
  };
  for (const Case c : {Case{0.0f, true}, Case{4.99f, true}, Case{5.0f, false}, Case{7.0f, false}}) {
    SCOPED_TRACE(c.distance);
    open({c.distance, 0, 0}, {door()});
    SciFiDoor* d = world.find("Door")->getComponent<SciFiDoor>();
    ASSERT_TRUE(d->player) << "found the character";
    expectNear(d->RightDoorOpened, {0, 0, -2.6f}, 1e-4f, "right leaf opens along the door's right");
    expectNear(d->LeftDoorOpened, {0, 0, 2.6f}, 1e-4f, "left leaf the other way");
    run(1.5f);
    const Vec3 right = world.find("Right")->position(), left = world.find("Left")->position();
    expectNear(right, c.opens ? d->RightDoorOpened : d->RightDoorStart, 1e-3f, "right leaf");
    expectNear(left, c.opens ? d->LeftDoorOpened : d->LeftDoorStart, 1e-3f, "left leaf");
  }
}

TEST_F(SciFiDoorTest, ClosesAgainWhenTheCharacterWalksAwayEasingAtItsSpeed) {
  open({1, 0, 0}, {door()});
  SciFiDoor* d = world.find("Door")->getComponent<SciFiDoor>();
  run(1.5f);
  world.find("Player")->setPosition({9, 0, 0});
  run(kFrame);
  const float t = 8.0f * kFrame;  // DoorSpeed x dt of the way back in one frame
  expectNear(world.find("Right")->position(), glm::mix(d->RightDoorOpened, d->RightDoorStart, t), 1e-3f, "one frame");
  run(1.5f);
  expectNear(world.find("Right")->position(), d->RightDoorStart, 1e-3f, "closed");
}

TEST_F(SciFiDoorTest, TheShippedDoorTemplateOpensItsLeavesForTheCharacter) {
  open({0, 0, 2}, {{{"name", "Shop_Door"}, {"template", "Sci_Fi_Door"}}});
  SciFiDoor* d = world.find("Shop_Door")->getComponent<SciFiDoor>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->LeftDoor && d->RightDoor) << "the leaves are the template's own children";
  run(2.0f);
  // Leaves 0.95 wide: their inner edges clear the 1.9 m opening.
  const float gap = (d->RightDoor->position().x - 0.475f) - (d->LeftDoor->position().x + 0.475f);
  EXPECT_GT(gap, 1.85f) << "apart: the way in is clear";
  EXPECT_FALSE(engine::Log::contains(engine::LogLevel::Warning, "SciFiDoor"));
}

}  // namespace

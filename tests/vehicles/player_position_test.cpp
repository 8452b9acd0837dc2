// The player locator follows the character on foot and its vehicle when
// seated.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "state/shared_state.h"
#include "vehicles/player_position.h"

namespace {

class PlayerPositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state::resetSharedState();
    locator = world.createObject("Player_Position");
    locator->addComponent<Player_Position>();
  }
  engine::World world;
  engine::Object* locator = nullptr;
};

bool sameRotation(const engine::Quat& a, const engine::Quat& b) {
  return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

TEST_F(PlayerPositionTest, OnFootItSitsAtChestHeightWithThePlayersFacing) {
  engine::Object* player = world.createObject("Player");
  player->setPosition({10, 0, 5});
  player->setEulerAngles({0, 70, 0});
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(10, 1.4f, 5));
  EXPECT_TRUE(sameRotation(locator->rotation(), player->rotation()));
}

TEST_F(PlayerPositionTest, SeatedItSitsAtTheVehiclesRootWithTheVehiclesRotation) {
  engine::Object* car = world.createObject("Car_Driving");
  car->setPosition({10, 0.3f, 5});
  car->setEulerAngles({0, -35, 0});
  engine::Object* seat = world.createObject("Seat", car);
  seat->setLocalPosition({0.4f, 0.5f, 0.2f});
  engine::Object* player = world.createObject("Player");
  world.frame(1 / 60.f);  // found while on foot
  player->setParent(seat);
  player->setActive(false);  // the seated character is deactivated
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(10, 0.3f, 5));
  EXPECT_TRUE(sameRotation(locator->rotation(), car->rotation()));
  // The vehicle drives on; the locator goes with it although the character
  // can no longer be found by name.
  car->setPosition({30, 0.3f, -8});
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(30, 0.3f, -8));
  // Out again.
  player->setParent(nullptr);
  player->setActive(true);
  player->setPosition({32, 0, -8});
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(32, 1.4f, -8));
}

TEST_F(PlayerPositionTest, WithoutAPlayerItStaysAndLooksAgainNextFrame) {
  locator->setPosition({1, 2, 3});
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(1, 2, 3));
  engine::Object* hidden = world.createObject("Player");
  hidden->setActive(false);  // inactive objects are not found
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(1, 2, 3));
  hidden->setActive(true);
  hidden->setPosition({-4, 0, 0});
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(-4, 1.4f, 0));
  // A destroyed player is replaced by the next one found.
  world.destroy(hidden);
  world.frame(1 / 60.f);
  engine::Object* next = world.createObject("Player");
  next->setPosition({7, 0, 7});
  world.frame(1 / 60.f);
  EXPECT_EQ(locator->position(), engine::Vec3(7, 1.4f, 7));
}

}  // namespace

// Weapon position holder: entries by number (children or a listed order),
// stored rest poses, the kick of a shot and the return home, numbers that
// are no entry, and scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_library.h"
#include "engine/core/world.h"
#include "engine/kits/weapon_position_holder.h"

namespace engine::test {
namespace {

class WeaponPositionHolderTest : public ::testing::Test {
 protected:
  WeaponPositionHolderTest() { Log::setEcho(false); }

  // A pivot turned 90 degrees (so local and world axes differ) with two hand
  // positions below it.
  WeaponPositionHolder* pivot() {
    Object* p = world.createObject("Pivot");
    p->setPosition({1, 1.4f, 0});
    p->setRotation(eulerDegrees({0, 90, 0}));
    Object* pistol = world.createObject("Pistol", p);
    pistol->setLocalPosition({0.2f, 0, 0.4f});
    Object* rifle = world.createObject("Rifle", p);
    rifle->setLocalPosition({0.25f, -0.05f, 0.3f});
    rifle->setLocalRotation(eulerDegrees({5, -10, 0}));
    return p->addComponent<WeaponPositionHolder>();
  }

  World world;
};

TEST_F(WeaponPositionHolderTest, KicksBackAlongItsOwnAxesAndReturnsToTheStoredPose) {
  WeaponPositionHolder* h = pivot();
  ASSERT_EQ(h->count(), 2);
  Object* rifle = h->entry(1);
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->name(), "Rifle");
  const Vec3 start = rifle->position();
  const Vec3 forward = rifle->forward();
  const Vec3 up = rifle->up();

  h->kick(1, 0.1f, 20.0f);
  EXPECT_LT(glm::distance(rifle->position(), start - forward * 0.1f), 1e-5f);
  // Turned by -20 degrees about its own vertical axis: the up axis stays.
  EXPECT_GT(glm::dot(rifle->up(), up), 0.9999f);
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(rifle->forward(), forward), -1.0f, 1.0f))), 20.0f, 0.01f);
  EXPECT_LT(glm::dot(glm::cross(forward, rifle->forward()), up), 0.0f);

  // The rest pose is what the entry had on creation, not where it is now.
  EXPECT_LT(glm::distance(h->restPose(1).local_position, Vec3(0.25f, -0.05f, 0.3f)), 1e-6f);
  h->returnToRest(1, 0.5f);
  const float half = glm::distance(rifle->localPosition(), h->restPose(1).local_position);
  EXPECT_NEAR(half, 0.05f, 1e-4f);
  // 20 x frame time at 60 frames a second: home within a second.
  for (int i = 0; i < 60; ++i) h->returnToRest(1, 20.0f / 60.0f);
  EXPECT_LT(glm::distance(rifle->position(), start), 1e-4f);
  EXPECT_GT(std::abs(glm::dot(rifle->localRotation(), h->restPose(1).local_rotation)), 0.99999f);
  // A factor above 1 puts it home at once; the other entry never moved.
  h->kick(1, 0.3f, 40.0f);
  h->returnToRest(1, 7.0f);
  EXPECT_LT(glm::distance(rifle->position(), start), 1e-5f);
  EXPECT_LT(glm::distance(h->entry(0)->localPosition(), Vec3(0.2f, 0, 0.4f)), 1e-6f);
}

TEST_F(WeaponPositionHolderTest, NumbersThatAreNoEntryDoNothing) {
  WeaponPositionHolder* h = pivot();
  for (int bad : {-1, 2, 1000}) {
    EXPECT_EQ(h->entry(bad), nullptr);
    h->kick(bad, 1.0f, 10.0f);
    h->returnToRest(bad, 1.0f);
  }
  EXPECT_LT(glm::distance(h->entry(0)->localPosition(), Vec3(0.2f, 0, 0.4f)), 1e-6f);
  // NaN kicks are refused, and an entry whose object is gone is no entry.
  h->kick(0, std::nanf(""), 0.0f);
  EXPECT_LT(glm::distance(h->entry(0)->localPosition(), Vec3(0.2f, 0, 0.4f)), 1e-6f);
  world.destroy(h->entry(0));
  world.frame(0.0f);  // destruction happens at the end of the frame
  EXPECT_EQ(h->entry(0), nullptr);
  EXPECT_EQ(h->count(), 2);  // the rifle keeps its number
  EXPECT_NE(h->entry(1), nullptr);
}

TEST_F(WeaponPositionHolderTest, ListedEntriesComeFromSceneDataInTheirOrder) {
  world.scenes().addScene("Hands", nlohmann::json::parse(R"({"objects": [
    {"name": "Pivot", "components": [{"type": "WeaponPositionHolder",
                                      "positions": ["Pivot/B", "Pivot/A"]}],
     "children": [{"name": "A", "position": [0, 0, 1]}, {"name": "B", "position": [0, 1, 0]}]}
  ]})"));
  ASSERT_TRUE(world.loadSceneNow("Hands"));
  auto* h = world.find("Pivot")->getComponent<WeaponPositionHolder>();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->count(), 2);
  EXPECT_EQ(h->entry(0)->name(), "B");
  EXPECT_EQ(h->restPose(1).local_position, Vec3(0, 0, 1));

  world.scenes().addScene("Bad", nlohmann::json::parse(R"({"objects": [
    {"name": "Pivot", "components": [{"type": "WeaponPositionHolder", "positions": 3}]}]})"));
  EXPECT_FALSE(world.loadSceneNow("Bad"));
  EXPECT_TRUE(Log::contains(LogLevel::Error, "positions"));
}

}  // namespace
}  // namespace engine::test

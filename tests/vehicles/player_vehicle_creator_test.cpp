// Spawning the player's vehicle and the roadside vehicle creator, on small
// scenes with stand-in vehicle templates.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "state/shared_state.h"
#include "vehicles/player_vehicle_creator.h"

namespace {

using json = nlohmann::json;

// Builds one scene or template node as JSON. The extra keys are merged last, so they add to the
// node, as with tag, children or position, and would replace name or components if they used those
// keys.
json object(const std::string& name, json components = json::array(), json extra = json::object()) {
  json o = {{"name", name}, {"components", components}};
  o.update(extra);
  return o;
}

// GoogleTest constructs a new fixture, and so a new World, for each test. The selected and active
// vehicle numbers are static members and the log is reached through static calls, so neither is
// renewed with the World.
class VehicleCreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state::resetSharedState();
    engine::Log::setEcho(false);
    // Messages left by an earlier test would otherwise upset the checks that count errors or
    // search for a warning.
    engine::Log::clear();
    // Templates named by their number; each root carries a tag saying which.
    for (int i = 1; i <= 3; ++i)
      world.scenes().addTemplate("Car_" + std::to_string(i),
                                 object("Car_" + std::to_string(i), json::array(),
                                        {{"tag", "template_" + std::to_string(i)},
                                         {"children", json::array({object("Wheel")})}}));
  }
  // The marker stands off the origin and is turned by 90 degrees, so a car left at a default
  // position or rotation fails the comparison with it.
  void addCity(const std::string& name, bool with_marker = true) {
    std::vector<json> objects = {
        object("Vehicles", {{{"type", "Player_Vehicle_Creator"}, {"vehicles", {"Car_1", "Car_2", "Car_3"}}}})};
    if (with_marker)
      objects.push_back(object("Vehicle_Creator", json::array(),
                               {{"position", {4, 0.5, -2}}, {"rotation", {0, 90, 0}}}));
    world.scenes().addScene(name, {{"objects", objects}});
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(1 / 60.f);
  }
  std::vector<engine::Object*> idle() { return world.findAll("Car_Idle"); }
  // Returns an empty string for no idle car and also for two or more, so comparing the result with
  // a template tag checks the count as well.
  std::string shownTemplate() {
    auto cars = idle();
    return cars.size() == 1 ? cars[0]->tag() : "";
  }
  engine::World world;
};

TEST_F(VehicleCreatorTest, TheChosenVehicleIsSpawnedOnceAtTheMarkerOnTheFirstFrame) {
  addCity("City");
  Player_Vehicle_Creator::vehicle_selected = 3;
  // Both numbers already agree before the scene loads, so a creator that only reacted to a
  // difference between them would leave the new scene without a car.
  Player_Vehicle_Creator::vehicle_active = 3;  // shown last in another scene
  ASSERT_TRUE(world.loadSceneNow("City"));
  // Loading alone spawns nothing; the car appears during the first frame.
  EXPECT_TRUE(idle().empty());
  frames(1);
  ASSERT_EQ(idle().size(), 1u);
  engine::Object* car = idle()[0];
  EXPECT_EQ(car->tag(), "template_3");
  EXPECT_NE(car->findChild("Wheel"), nullptr);  // the whole template
  engine::Object* marker = world.find("Vehicle_Creator");
  EXPECT_EQ(car->position(), marker->position());
  // The absolute value is needed because a quaternion and its negation describe the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(car->rotation(), marker->rotation())), 1.0f, 1e-6f);
  EXPECT_EQ(Player_Vehicle_Creator::vehicle_active, 3);
  EXPECT_EQ(Player_Vehicle_Creator::number_of_vehicles, 3);
  frames(30);
  EXPECT_EQ(idle().size(), 1u);
  EXPECT_EQ(idle()[0], car);  // never replaced
}

TEST_F(VehicleCreatorTest, AStoredZeroBecomesVehicleOne) {
  addCity("City");
  Player_Vehicle_Creator::vehicle_selected = 0;
  ASSERT_TRUE(world.loadSceneNow("City"));
  frames(1);
  // The correction is written back to the shared selection, not just applied to this one spawn.
  EXPECT_EQ(Player_Vehicle_Creator::vehicle_selected, 1);
  EXPECT_EQ(shownTemplate(), "template_1");
}

TEST_F(VehicleCreatorTest, EachChangeReplacesTheVehicleAndThereIsNeverASecondOne) {
  addCity("Showroom");
  ASSERT_TRUE(world.loadSceneNow("Showroom"));
  frames(1);
  std::vector<std::string> shown;
  // The repeated 1 covers a frame in which the selection is assigned but does not change.
  for (int v : {2, 3, 1, 1, 2}) {
    Player_Vehicle_Creator::vehicle_selected = v;
    frames(1);
    EXPECT_EQ(idle().size(), 1u);
    shown.push_back(shownTemplate());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"template_2", "template_3", "template_1", "template_1",
                                             "template_2"}));
  // Destroyed ones are gone, not hidden somewhere.
  size_t cars = 0;
  // Counting by tag instead of name also catches a discarded car that was merely renamed, which
  // idle() would miss.
  for (engine::Object* r : world.roots()) cars += r->tag().starts_with("template_");
  EXPECT_EQ(cars, 1u);
}

TEST_F(VehicleCreatorTest, AVehicleBeingDrivenIsLeftInPlaceAndANewOneAdded) {
  addCity("City");
  ASSERT_TRUE(world.loadSceneNow("City"));
  frames(1);
  engine::Object* first = idle()[0];
  // The new name takes the car out of the Car_Idle lookup, so it survives the change and
  // shownTemplate() sees the new car alone.
  first->setName("Car_Driving");  // the player stands in its entry volume
  Player_Vehicle_Creator::vehicle_selected = 2;
  frames(1);
  EXPECT_EQ(world.find("Car_Driving"), first);
  EXPECT_EQ(shownTemplate(), "template_2");
}

TEST_F(VehicleCreatorTest, AChoiceOutsideTheListSpawnsNothingAndIsNotRetried) {
  struct Case {
    int selected;
  };
  // The list holds vehicles 1 to 3, so these are one past the end, below the start and far beyond.
  // Zero is left out because it turns into 1.
  for (const Case c : {Case{4}, Case{-1}, Case{100}}) {
    SCOPED_TRACE(c.selected);
    addCity("City");
    ASSERT_TRUE(world.loadSceneNow("City"));
    frames(1);
    Player_Vehicle_Creator::vehicle_selected = c.selected;
    // The first frame handles the change; the other two would reveal a repeated attempt.
    frames(3);
    EXPECT_TRUE(idle().empty());  // the old one went, no new one came
    // The active number takes the invalid value too, so it matches the selection until another
    // choice is made.
    EXPECT_EQ(Player_Vehicle_Creator::vehicle_active, c.selected);
    Player_Vehicle_Creator::vehicle_selected = 2;
    frames(1);
    EXPECT_EQ(shownTemplate(), "template_2");
  }
  EXPECT_EQ(engine::Log::count(engine::LogLevel::Error), 0u);
}

TEST_F(VehicleCreatorTest, WithoutAMarkerNothingIsPlacedAndTheSceneIsNamed) {
  addCity("Bare", false);
  ASSERT_TRUE(world.loadSceneNow("Bare"));
  frames(3);
  EXPECT_TRUE(idle().empty());
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "Vehicles: Player_Vehicle_Creator"));
  EXPECT_TRUE(engine::Log::contains(engine::LogLevel::Warning, "Vehicle_Creator"));
}

// Side and template vary with the world's seed, so results are gathered over 40 worlds and the
// sets are checked after the loop. Each world needs its own templates and scene, as the fixture's
// world is not used here.
TEST_F(VehicleCreatorTest, TheRoadsideCreatorPutsOneVehicleOnEitherSide) {
  struct Seen {
    std::set<int> directions;
    std::set<std::string> templates;
  } seen;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::WorldOptions options;
    options.seed = seed;
    engine::World w(options);
    for (int i = 1; i <= 3; ++i)
      w.scenes().addTemplate("Car_" + std::to_string(i),
                             object("Car", json::array(), {{"tag", "template_" + std::to_string(i)}}));
    w.scenes().addScene("Street", {{"objects", json::array({object(
        "Creator", {{{"type", "Vehicle_Creator"}, {"vehicles", {"Car_1", "Car_2", "Car_3"}}}},
        {{"position", {10, 0, 20}}, {"rotation", {0, 90, 0}}})})}});
    ASSERT_TRUE(w.loadSceneNow("Street"));
    w.frame(1 / 60.f);
    engine::Object* creator = w.find("Creator");
    auto* vc = creator->getComponent<Vehicle_Creator>();
    engine::Object* car = vc->vehicles_clone.get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->parent(), creator);
    seen.directions.insert(vc->vehicles_direction);
    seen.templates.insert(car->tag());
    // The creator faces +x (yaw 90), so its local x is the world's -z.
    if (vc->vehicles_direction == 1) {
      // The car stands 5 units along the creator's local x: 20 - 5 gives z = 15. Direction 2 uses
      // the opposite offset, 20 + 5 = 25.
      EXPECT_NEAR(glm::distance(car->position(), engine::Vec3(10, 0, 15)), 0.0f, 1e-4f);
      EXPECT_NEAR(std::abs(glm::dot(car->rotation(), creator->rotation())), 1.0f, 1e-5f);
    } else {
      ASSERT_EQ(vc->vehicles_direction, 2);
      EXPECT_NEAR(glm::distance(car->position(), engine::Vec3(10, 0, 25)), 0.0f, 1e-4f);
      // Turned round: it faces the creator's back.
      EXPECT_NEAR(glm::dot(car->forward(), -creator->forward()), 1.0f, 1e-4f);
    }
    EXPECT_EQ(w.findAll("Car").size(), 1u);
  }
  EXPECT_EQ(seen.directions, (std::set<int>{1, 2}));
  EXPECT_EQ(seen.templates.size(), 3u);
}

TEST_F(VehicleCreatorTest, TheRoadsideCreatorWithAnEmptyListDoesNothing) {
  world.scenes().addScene("Street", {{"objects", json::array({object(
      "Creator", {{{"type", "Vehicle_Creator"}, {"vehicles", json::array()}}})})}});
  ASSERT_TRUE(world.loadSceneNow("Street"));
  frames(2);
  // A roadside car is parented to its creator, so a child count of zero shows that none was
  // spawned.
  EXPECT_EQ(world.find("Creator")->childCount(), 0u);
  EXPECT_EQ(world.find("Creator")->getComponent<Vehicle_Creator>()->vehicles_direction, 1);
}

}  // namespace

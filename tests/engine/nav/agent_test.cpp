// Agents on a scene's mesh: the scene marks its ground with NavSurface and
// the navigation system bakes it (waiting, as the world's loads are
// deterministic), then agents walk it frame by frame.
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "nav_fixture.h"

namespace engine::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class NavAgentTest : public ::testing::Test {
 protected:
  NavAgentTest() {
    Log::setEcho(false);
    installNavigation(world);
    nav = world.system<NavSystem>();
    nav->bake_settings = smallSettings();
  }

  Object* box(const std::string& name, Vec3 center, Vec3 size, Object* parent = nullptr) {
    Object* o = world.createObject(name, parent);
    o->setPosition(center);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  // 40 x 40 m of walkable ground, its top at y = 0.
  Object* ground() {
    Object* g = box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    g->addComponent<NavSurface>();
    return g;
  }
  NavMeshAgent* agent(Vec3 at, float speed = 5.0f) {
    Object* o = world.createObject("Agent");
    o->setPosition(at);
    NavMeshAgent* a = o->addComponent<NavMeshAgent>();
    a->speed = speed;
    a->acceleration = 20.0f;
    return a;
  }
  void run(float seconds) {
    for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i) world.frame(kFrame);
  }
  // Runs until `done` or the time is up; returns the seconds taken.
  template <class F>
  float runUntil(F done, float max_seconds) {
    float t = 0.0f;
    while (!done() && t < max_seconds) {
      world.frame(kFrame);
      t += kFrame;
    }
    return t;
  }

  World world;
  NavSystem* nav = nullptr;
};

float flatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

TEST_F(NavAgentTest, SceneSurfacesAreBakedAtTheNextFrameWithObstaclesCutOut) {
  ground();
  box("Building", {0, 3, 0}, {6, 6, 6});
  EXPECT_EQ(nav->mesh(), nullptr);
  world.frame(kFrame);
  ASSERT_NE(nav->mesh(), nullptr);
  EXPECT_FALSE(nav->bakePending());
  Vec3 p;
  EXPECT_TRUE(nav->mesh()->nearestPoint({10, 0, 10}, p));
  // Neither the building's foot nor its roof is walkable.
  EXPECT_FALSE(nav->mesh()->nearestPoint({0, 0, 0}, p, NavAreaMask::all(), Vec3(1, 1, 1)));
  EXPECT_FALSE(nav->mesh()->nearestPoint({0, 6, 0}, p, NavAreaMask::all(), Vec3(1, 1, 1)));
  // A second frame with the same scene bakes nothing new.
  const uint64_t key = nav->mesh()->key();
  world.frame(kFrame);
  EXPECT_EQ(nav->mesh()->key(), key);
}

TEST_F(NavAgentTest, DynamicBodiesAndTriggersAreNotObstacles) {
  ground();
  Object* crate = box("Crate", {0, 1, 0}, {6, 2, 6});
  crate->addComponent<RigidBody>();
  Object* zone = box("Zone", {10, 1, 0}, {6, 2, 6});
  zone->getComponent<BoxCollider>()->is_trigger = true;
  world.frame(kFrame);
  ASSERT_NE(nav->mesh(), nullptr);
  Vec3 p;
  EXPECT_TRUE(nav->mesh()->nearestPoint({0, 0, 0}, p, NavAreaMask::all(), Vec3(0.5f, 1, 0.5f)));
  EXPECT_TRUE(nav->mesh()->nearestPoint({10, 0, 0}, p, NavAreaMask::all(), Vec3(0.5f, 1, 0.5f)));
}

TEST_F(NavAgentTest, AgentReachesItsDestinationAroundAWallAndStopsWithinStoppingDistance) {
  struct Case {
    float stopping_distance;
  };
  for (Case c : {Case{0.0f}, Case{3.0f}}) {
    SCOPED_TRACE(c.stopping_distance);
    World w;
    installNavigation(w);
    w.system<NavSystem>()->bake_settings = smallSettings();
    Object* g = w.createObject("Ground");
    g->setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {40, 1, 40};
    g->addComponent<NavSurface>();
    Object* wall = w.createObject("Wall");
    wall->setPosition({0, 2, 0});
    wall->addComponent<BoxCollider>()->size = {2, 4, 24};
    Object* o = w.createObject("Agent");
    o->setPosition({-10, 0, 0});
    NavMeshAgent* a = o->addComponent<NavMeshAgent>();
    a->speed = 6.0f;
    a->acceleration = 30.0f;
    a->stopping_distance = c.stopping_distance;
    const Vec3 goal(10, 0, 0);
    EXPECT_TRUE(a->setDestination(goal));
    EXPECT_TRUE(a->pathPending());

    w.frame(kFrame);  // bakes, places the agent and plans
    ASSERT_TRUE(a->isOnNavMesh());
    bool went_round = false;
    float t = 0.0f;
    for (; t < 20.0f; t += kFrame) {
      w.frame(kFrame);
      const Vec3 p = o->position();
      EXPECT_FALSE(std::abs(p.x) < 1.0f && std::abs(p.z) < 12.0f) << "inside the wall at " << p.z;
      went_round = went_round || std::abs(p.z) > 12.0f;
      if (a->hasPath() && a->remainingDistance() <= c.stopping_distance + 0.1f &&
          glm::length(a->velocity()) < 0.05f)
        break;
    }
    EXPECT_LT(t, 20.0f) << "never arrived";
    EXPECT_TRUE(went_round);
    EXPECT_FALSE(a->pathPending());
    EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
    // Stopped at the stopping distance, not short of it by much nor past it.
    const float left = flatDistance(o->position(), goal);
    EXPECT_LE(left, c.stopping_distance + 0.3f);
    EXPECT_GE(left, c.stopping_distance - 0.5f);
    // And stays there.
    const Vec3 rest = o->position();
    for (int i = 0; i < 30; ++i) w.frame(kFrame);
    EXPECT_LT(glm::distance(o->position(), rest), 0.05f);
    // It faces where it went: the last leg runs toward +x.
    EXPECT_GT(o->forward().x, 0.5f);
  }
}

TEST_F(NavAgentTest, WarpMovesTheAgentAndKeepsItsDestination) {
  ground();
  NavMeshAgent* a = agent({-15, 0, -15});
  world.frame(kFrame);
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->setDestination({15, 0, 15}));
  run(0.5f);
  EXPECT_TRUE(a->hasPath());

  ASSERT_TRUE(a->warp({10, 0.3f, -10}));  // a little above the ground: put on it
  EXPECT_NEAR(a->object().position().x, 10.0f, 0.01f);
  EXPECT_NEAR(a->object().position().y, 0.0f, 0.25f);
  world.frame(kFrame);
  EXPECT_LT(flatDistance(a->object().position(), {10, 0, -10}), 0.5f);  // no jump back
  EXPECT_EQ(a->destination(), Vec3(15, 0, 15));
  runUntil([&] { return a->hasPath() && a->remainingDistance() < 0.1f; }, 10.0f);
  EXPECT_LT(flatDistance(a->object().position(), {15, 0, 15}), 0.3f);

  // Far from the mesh: refused, the agent stays where it was.
  const Vec3 before = a->object().position();
  EXPECT_FALSE(a->warp({100, 0, 100}));
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(a->object().position(), before);
}

TEST_F(NavAgentTest, AgentMovedByCodeIsWarpedThere) {
  ground();
  NavMeshAgent* a = agent({-15, 0, 0});
  ASSERT_TRUE(a->setDestination({15, 0, 0}));
  run(1.0f);
  ASSERT_TRUE(a->hasPath());
  ASSERT_GT(a->object().position().x, -14.0f);  // under way

  // A behaviour jumps it, as a spawner does to its spawn point.
  a->object().setPosition({0, 0, 15});
  world.frame(kFrame);
  // It went on from there, not from where the crowd had it.
  EXPECT_LT(flatDistance(a->object().position(), {0, 0, 15}), 0.5f);
  runUntil([&] { return a->hasPath() && a->remainingDistance() < 0.1f; }, 10.0f);
  EXPECT_LT(flatDistance(a->object().position(), {15, 0, 0}), 0.3f);

  // Through a parent counts too.
  Object* holder = world.createObject("Holder");
  a->object().setParent(holder);
  holder->setPosition({-5, 0, -5});
  world.frame(kFrame);
  EXPECT_LT(flatDistance(a->object().position(), {10, 0, -5}), 0.6f);
}

TEST_F(NavAgentTest, UnreachableAndOffMeshDestinations) {
  // Two islands 6 m apart.
  Object* a_side = box("West", {-10, -0.5f, 0}, {14, 1, 14});
  a_side->addComponent<NavSurface>();
  Object* b_side = box("East", {10, -0.5f, 0}, {14, 1, 14});
  b_side->addComponent<NavSurface>();
  NavMeshAgent* a = agent({-12, 0, 0});
  world.frame(kFrame);
  ASSERT_TRUE(a->isOnNavMesh());

  // Nothing near: refused at once, nothing changes.
  EXPECT_FALSE(a->setDestination({0, 0, 60}));
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->pathPending());

  // On the other island: it goes as near as it can and stops at the edge.
  ASSERT_TRUE(a->setDestination({10, 0, 0}));
  runUntil([&] { return a->hasPath() && !a->pathPending() && a->remainingDistance() < 0.1f; }, 10.0f);
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
  EXPECT_NEAR(a->object().position().x, -3.0f - 0.5f, 0.5f);
  EXPECT_LT(a->object().position().x, -2.5f);  // never off the island
}

TEST_F(NavAgentTest, SpeedZeroHoldsTheAgentAndTimeScaleZeroFreezesIt) {
  ground();
  NavMeshAgent* a = agent({-15, 0, 0});
  ASSERT_TRUE(a->setDestination({15, 0, 0}));
  run(0.5f);
  a->speed = 0.0f;
  run(1.0f);  // brakes (acceleration 20 from 5 units/s: 0.25 s)
  const Vec3 held = a->object().position();
  run(1.0f);
  EXPECT_LT(glm::distance(a->object().position(), held), 0.02f);
  a->speed = 5.0f;
  run(0.5f);
  const Vec3 moving = a->object().position();
  EXPECT_GT(moving.x, held.x + 0.5f);
  world.time().timeScale = 0.0f;
  run(0.5f);
  EXPECT_EQ(a->object().position(), moving);
}

TEST_F(NavAgentTest, AgentsBeforeTheMeshWaitAndDisabledAgentsLeaveTheCrowd) {
  NavMeshAgent* a = agent({-5, 0, 0});
  EXPECT_TRUE(a->setDestination({5, 0, 0}));
  run(0.2f);
  EXPECT_FALSE(a->isOnNavMesh());  // nothing baked yet: no ground
  EXPECT_TRUE(a->pathPending());
  ground();  // a NavSurface appears: baked at the next frame
  runUntil([&] { return a->hasPath() && a->remainingDistance() < 0.1f; }, 10.0f);
  EXPECT_LT(flatDistance(a->object().position(), {5, 0, 0}), 0.3f);
  EXPECT_EQ(nav->agentsOnMesh(), 1);
  a->setEnabled(false);
  EXPECT_EQ(nav->agentCount(), 0);
  a->setEnabled(true);
  EXPECT_EQ(nav->agentsOnMesh(), 1);
  world.destroy(&a->object());
  world.frame(kFrame);
  EXPECT_EQ(nav->agentCount(), 0);
}

TEST_F(NavAgentTest, DebugViewIsOffByDefaultThenShowsMeshAndPaths) {
  ground();
  box("Building", {0, 3, 0}, {6, 6, 6});
  NavMeshAgent* a = agent({-15, 0, 0});
  ASSERT_TRUE(a->setDestination({15, 0, 0}));
  run(0.2f);
  EXPECT_TRUE(nav->debugLines().empty());
  nav->setDebugDraw(true);
  world.frame(kFrame);
  const auto& lines = nav->debugLines();
  size_t path_lines = 0, boundary = 0;
  for (const DebugLine& l : lines) {
    path_lines += l.color == nav_debug_colors::kAgentPath;
    boundary += l.color == nav_debug_colors::kBoundary;
  }
  EXPECT_GT(boundary, 8u);  // at least the ground's outline and the building's hole
  EXPECT_GE(path_lines, 1u);
  nav->setDebugDraw(false);
  EXPECT_TRUE(nav->debugLines().empty());
}

}  // namespace
}  // namespace engine::test

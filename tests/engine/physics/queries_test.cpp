/*
 * Checks what rays, lines and box overlaps find in small scenes whose answers follow from simple
 * geometry. Most tests place boxes along an axis, cast from the origin and compare the hit object
 * and distance with the near face of a box. Others change a collider by code, let a step, a new
 * frame or an explicit sync carry the change over, and cast again at both the old and the new
 * place. The layer table is tested on its own, without a world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "physics_fixture.h"

namespace engine::test {
namespace {

using QueriesTest = PhysicsTest;

TEST_F(QueriesTest, RayReportsTheFirstHit) {
  // One unit thick and centred at z = 5, so its near face is at z = 4.5. That gives the expected
  // distance and point, a normal facing back along the ray, and a miss when the ray is cut to 4.4.
  Object* near = staticBox("Near", {0, 0, 5}, {2, 2, 1});
  staticBox("Far", {0, 0, 10}, {2, 2, 1});
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object(), near);
  EXPECT_EQ(hit.collider, near->getComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(glm::distance(hit.point, Vec3(0, 0, 4.5f)), 0.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 4.4f));  // too short
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, -1}, hit));        // nothing behind
}

TEST_F(QueriesTest, RayIgnoresMaskedLayersAndTriggersWhenAsked) {
  struct Case {
    LayerMask mask;
    QueryTriggers triggers;
    const char* expected;  // object hit, "" for none
  };
  // Trigger, glass and wall stand in line, so each filter that removes the nearest one reveals the
  // next: ignoring triggers turns the answer from Zone to Glass, and masking out layer 4 as well
  // turns it to Wall.
  Object* zone = staticBox("Zone", {0, 0, 3}, {2, 2, 1}, 0);
  zone->getComponent<BoxCollider>()->is_trigger = true;
  staticBox("Glass", {0, 0, 5}, {2, 2, 1}, 4);
  staticBox("Wall", {0, 0, 7}, {2, 2, 1}, kLayerWalls);
  for (Case c : {Case{LayerMask::all(), QueryTriggers::Collide, "Zone"},
                 Case{LayerMask::all(), QueryTriggers::Ignore, "Glass"},
                 Case{LayerMask::all(), QueryTriggers::UseGlobal, "Zone"},
                 Case{~LayerMask::layer(4), QueryTriggers::Ignore, "Wall"},
                 Case{LayerMask::layer(kLayerWalls), QueryTriggers::Collide, "Wall"},
                 Case{LayerMask::layer(kLayerWeapon), QueryTriggers::Collide, ""}}) {
    RaycastHit hit;
    const bool got = physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers);
    // On a miss the hit is not read; an empty name stands for no object and matches the last case.
    EXPECT_EQ(got ? hit.object()->name() : std::string(), c.expected) << c.mask.value;
  }
}

TEST_F(QueriesTest, GlobalTriggerSettingAppliesToUseGlobal) {
  Object* zone = staticBox("Zone", {0, 0, 3}, {2, 2, 1});
  zone->getComponent<BoxCollider>()->is_trigger = true;
  // Set through a static call rather than on this test's world, so it is switched back on below.
  // The checks use EXPECT, which carries on after a failure and still reaches that line.
  Physics::setQueriesHitTriggers(false);
  RaycastHit hit;
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  Physics::setQueriesHitTriggers(true);
  EXPECT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(QueriesTest, DefaultRaycastMaskSkipsIgnoreRaycastLayer) {
  staticBox("Hidden", {0, 0, 3}, {2, 2, 1}, kLayerIgnoreRaycast);
  RaycastHit hit;
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  // The same ray with an explicit mask of all layers finds the box, which shows that the miss
  // above came from the default mask and not from the geometry.
  EXPECT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, kInfinity, LayerMask::all()));
}

TEST_F(QueriesTest, RayStartingInsideASolidDoesNotHitIt) {
  // Spans -1 to 1 on each axis, so the ray starts at its centre and leaves through its far face
  // without reporting it.
  Object* box = staticBox("Box", {0, 0, 0}, {2, 2, 2});
  staticBox("Beyond", {0, 0, 5}, {2, 2, 1});
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NE(hit.object(), box);
  EXPECT_EQ(hit.object()->name(), "Beyond");
}

TEST_F(QueriesTest, LinecastStopsAtItsEnd) {
  staticBox("Wall", {0, 0, 5}, {2, 2, 1});
  RaycastHit hit;
  // The second argument is an end point, not a direction: a line to z = 4 stops short of the face
  // at 4.5, while one to z = 6 crosses it.
  EXPECT_FALSE(physics->linecast({0, 0, 0}, {0, 0, 4}, hit));
  ASSERT_TRUE(physics->linecast({0, 0, 0}, {0, 0, 6}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(physics->linecast({0, 0, 0}, {0, 0, 6}, hit, LayerMask::layer(3)));
}

TEST_F(QueriesTest, RaycastAllListsEveryHitNearestFirst) {
  // Created in the order 9, 3, 6, so the expected order 3, 6, 9 can only come from sorting by
  // distance, not from the order of creation.
  for (float z : {9.0f, 3.0f, 6.0f}) staticBox("Box" + std::to_string(int(z)), {0, 0, z}, Vec3(1));
  auto hits = physics->raycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].object()->name(), "Box3");
  EXPECT_EQ(hits[1].object()->name(), "Box6");
  EXPECT_EQ(hits[2].object()->name(), "Box9");
}

TEST_F(QueriesTest, RayNamesTheChildColliderOfABody) {
  Object* car = world.createObject("Car");
  car->setPosition({0, 0, 10});
  // The colliders sit on child objects and the body on their parent. A hit must therefore name the
  // child as its object and the parent's body as its rigidbody. Unit boxes at x = -2 and 2 leave
  // the space from -1.5 to 1.5 open for the last ray.
  for (float x : {-2.0f, 2.0f}) {
    Object* part = world.createObject(x < 0 ? "Left" : "Right", car);
    part->setLocalPosition({x, 0, 0});
    part->addComponent<BoxCollider>();
  }
  RigidBody* rb = car->addComponent<RigidBody>();
  rb->use_gravity = false;
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast({2, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object()->name(), "Right");
  EXPECT_EQ(hit.rigidbody, rb);
  ASSERT_TRUE(physics->raycast({-2, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object()->name(), "Left");
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));  // the gap between them
}

TEST_F(QueriesTest, QueriesSeeObjectsMovedByCodeInTheSameFrame) {
  Object* box = staticBox("Box", {0, 0, 5}, Vec3(1));
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  world.frame(0.02f);
  box->setPosition({0, 10, 5});
  world.frame(0.0f);  // a new frame: the first query of it syncs
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
  // At y = 10 a height of 30 reaches from -5 to 25, across the ray at y = 0. The miss above was
  // already this frame's first query, so the change is passed on by an explicit sync instead of
  // waiting for another frame.
  box->getComponent<BoxCollider>()->size = {1, 30, 1};  // reaches down to the ray again
  physics->syncTransforms();
  EXPECT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit));
}

// Static colliders are looked at only when told of a change: every way code
// moves one (or changes what a ray sees of it) must reach Bullet by the next
// step. Each case starts with a unit box at (0, 0, 5) under a holder at the
// origin and changes it so that it stands across the ray along x = 10.
TEST_F(QueriesTest, StaticCollidersChangedByCodeAreHitAtTheirNewPlace) {
  struct Case {
    const char* how;
    std::function<void(Object& box, Object& holder, Object& elsewhere)> change;
    // False where the box grows over the new place without leaving the old one.
    bool old_place_empty;
  };
  const Case cases[] = {
      {"own position", [](Object& b, Object&, Object&) { b.setPosition({10, 0, 5}); }, true},
      {"parent moved", [](Object&, Object& h, Object&) { h.setPosition({10, 0, 0}); }, true},
      {"re-parented", [](Object& b, Object&, Object& e) { b.setParent(&e, false); }, true},
      {"parent turned and moved",  // (0, 0, 5) turns to (5, 0, 0), then moves by (5, 0, 5)
       [](Object&, Object& h, Object&) {
         h.setRotation(glm::angleAxis(glm::radians(90.0f), kUp));
         h.setPosition({5, 0, 5});
       },
       true},
      {"scaled", [](Object& b, Object&, Object&) { b.setLocalScale({21, 1, 1}); }, false},
      {"size field", [](Object& b, Object&, Object&) { b.getComponent<BoxCollider>()->size = {21, 1, 1}; },
       false},
      {"center field",
       [](Object& b, Object&, Object&) { b.getComponent<BoxCollider>()->center = {10, 0, 0}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Object* holder = world.createObject("Holder");
    Object* elsewhere = world.createObject("Elsewhere");
    elsewhere->setPosition({10, 0, 0});
    Object* box = world.createObject("Box", holder);
    box->setLocalPosition({0, 0, 5});
    box->addComponent<BoxCollider>();
    // Lets physics take in the unchanged box first, so that the edit below is a change to a known
    // static collider and not part of its first set-up.
    steps(2);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 20.0f));
    // Makes sure the new place is empty beforehand; otherwise the hit after the change would prove
    // nothing.
    ASSERT_FALSE(physics->raycast({10, 0, 0}, {0, 0, 1}, hit, 20.0f));
    c.change(*box, *holder, *elsewhere);
    steps(1);
    ASSERT_TRUE(physics->raycast({10, 0, 0}, {0, 0, 1}, hit, 20.0f));
    EXPECT_EQ(hit.object(), box);
    // Each change keeps the near face at z = 4.5, so one distance fits the whole table, the
    // quarter turn included, as a unit box turned by 90 degrees covers the same space.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 20.0f), !c.old_place_empty);
    // The box may have moved to the other parent during the case, so both are destroyed; a
    // leftover box would block the rays of the next one.
    world.destroy(holder);
    world.destroy(elsewhere);
    steps(1);
  }
}

TEST_F(QueriesTest, LayerChangeOfAStaticColliderFiltersRaysAtOnce) {
  Object* box = staticBox("Box", {0, 0, 5}, Vec3(1));
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 20.0f, LayerMask::layer(kLayerDefault)));
  // Only the layer changes, not the position, so the two rays below differ in nothing but their
  // mask.
  box->setLayer(kLayerWalls);
  steps(1);
  EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 20.0f, LayerMask::layer(kLayerDefault)));
  EXPECT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 20.0f, LayerMask::layer(kLayerWalls)));
}

// Two colliders on one object share the object's change notice; taking one
// away (or destroying it right after changing it) leaves the other listening.
TEST_F(QueriesTest, ObjectWithTwoCollidersKeepsTheSurvivorInStep) {
  struct Case {
    bool remove_first;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.remove_first ? "first removed" : "second removed");
    Object* o = world.createObject("Pair");
    o->setPosition({0, 0, 5});
    auto* a = o->addComponent<BoxCollider>();
    auto* b = o->addComponent<SphereCollider>();
    b->radius = 0.5f;
    steps(1);
    BoxCollider* gone_box = c.remove_first ? a : nullptr;
    Collider* gone = c.remove_first ? static_cast<Collider*>(a) : b;
    Collider* kept = c.remove_first ? static_cast<Collider*>(b) : a;
    // Only the box case gets this edit; when the sphere is the one removed, gone_box stays null
    // and nothing is resized.
    if (gone_box) gone_box->size = {3, 3, 3};  // queued, then taken away before the step
    gone->setEnabled(false);
    // Moved after one collider has been switched off: the survivor must still hear of the move, be
    // hit at x = 10 and leave x = 0 empty.
    o->setPosition({10, 0, 5});
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({10, 0, 0}, {0, 0, 1}, hit, 20.0f));
    EXPECT_EQ(hit.collider, kept);
    EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 1}, hit, 20.0f));
    // Counts one rather than two, so the disabled collider is gone from the statistics as well as
    // from the rays.
    EXPECT_EQ(physics->stats().static_colliders, 1);
    world.destroy(o);
    steps(1);
  }
}

TEST_F(QueriesTest, MeshColliderIsHitFromItsFrontSide) {
  Object* floor = world.createObject("Floor");
  auto* mesh = floor->addComponent<MeshCollider>();
  // Two triangles of a 10 x 10 quad facing up (counter-clockwise seen from above).
  mesh->setMesh(std::make_shared<CollisionMesh>(
      std::vector<Vec3>{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
      std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
  floor->setActive(false);  // re-enable so the mesh set after enabling is used
  floor->setActive(true);
  RaycastHit hit;
  // Starts 3 units above the quad and looks down, against its upward normal. The ray from below
  // meets the same triangles from behind and must pass through.
  ASSERT_TRUE(physics->raycast({1, 3, 1}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
  EXPECT_GT(hit.normal.y, 0.99f);
  EXPECT_GE(hit.triangle_index, 0);
  EXPECT_FALSE(physics->raycast({1, -3, 1}, {0, 1, 0}, hit));  // back side
}

TEST_F(QueriesTest, OverlapBoxIsOrientedAndFiltered) {
  staticBox("A", {0, 0, 0}, Vec3(1));
  staticBox("B", {3, 0, 0}, Vec3(1), kLayerWalls);
  Object* zone = staticBox("Zone", {0, 0, 3}, Vec3(1));
  zone->getComponent<BoxCollider>()->is_trigger = true;
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> n;
    for (Collider* c : cs) n.push_back(c->object().name());
    // Sorted so that the comparisons below do not depend on the order in which the overlap finds
    // colliders. std::sort needs random access iterators, which the vector provides.
    std::sort(n.begin(), n.end());
    return n;
  };
  std::vector<Collider*> out;
  // A long thin box along x reaches A and B, not the zone.
  physics->overlapBox({1.5f, 0, 0}, {2.5f, 0.1f, 0.1f}, Quat(1, 0, 0, 0), out);
  // The second argument holds half extents: 2.5 about x = 1.5 covers -1 to 4, which takes in B at
  // 2.5 to 3.5, while 0.1 in z stays well short of the zone.
  EXPECT_EQ(names(out), (std::vector<std::string>{"A", "B"}));
  // Turned 90 degrees about y it lies along z: A and the zone.
  out.clear();
  // The quarter turn lays the long side along z, from -1 to 4. The zone counts here because
  // triggers are included unless the call asks to ignore them, as the next query does.
  physics->overlapBox({0, 0, 1.5f}, {2.5f, 0.1f, 0.1f}, eulerDegrees({0, 90, 0}), out);
  EXPECT_EQ(names(out), (std::vector<std::string>{"A", "Zone"}));
  out.clear();
  physics->overlapBox({0, 0, 1.5f}, {2.5f, 0.1f, 0.1f}, eulerDegrees({0, 90, 0}), out,
                      LayerMask::all(), QueryTriggers::Ignore);
  EXPECT_EQ(names(out), (std::vector<std::string>{"A"}));
  out.clear();
  physics->overlapBox({1.5f, 0, 0}, {2.5f, 0.1f, 0.1f}, Quat(1, 0, 0, 0), out,
                      LayerMask::layer(kLayerWalls));
  EXPECT_EQ(names(out), (std::vector<std::string>{"B"}));
  EXPECT_FALSE(physics->checkBox({0, 5, 0}, Vec3(0.5f), Quat(1, 0, 0, 0)));
  // Reaches from y = 0.4 to 1.4 and so overlaps the top 0.1 of A, which ends at 0.5. The box
  // checked at y = 5 begins at 4.5 and touches nothing.
  EXPECT_TRUE(physics->checkBox({0, 0.9f, 0}, Vec3(0.5f), Quat(1, 0, 0, 0)));
}

TEST_F(QueriesTest, FacadeUsesTheRunningWorld) {
  staticBox("Wall", {0, 0, 5}, Vec3(1));
  // A thread with no world of its own: the facade says so.
  std::thread([] { EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1})); }).join();
  EXPECT_TRUE(Log::contains(LogLevel::Error, "no world with physics is running"));

  // Casts from inside update, while the world is running a frame, so the static call has a world
  // to use. The result is kept in a field because the test can only look once the frame is over.
  struct Caster : Behaviour {
    bool hit = false;
    void update() override { hit = Physics::raycast({0, 0, 0}, {0, 0, 1}, 10.0f); }
  };
  Caster* c = world.createObject("Caster")->addComponent<Caster>();
  world.frame(0.02f);
  EXPECT_TRUE(c->hit);
}

TEST_F(QueriesTest, RaysCrossTheCityInAnyDirection) {
  // A ground far wider than a grid cell, and boxes spread over many cells
  // on both sides of the origin.
  staticBox("Ground", {0, -0.5f, 0}, {4000, 1, 4000});
  staticBox("FarWest", {-900, 5, -900}, {4, 10, 4});
  staticBox("Wide", {300, 2, 0}, {200, 4, 2});  // spans many cells along x
  RaycastHit hit;
  ASSERT_TRUE(physics->raycast({-800, 5, -800}, {-1, 0, -1}, hit, 200.0f));
  EXPECT_EQ(hit.object()->name(), "FarWest");
  // The direction is not of unit length, yet the distance is in world units: from -800 to the face
  // at -898 is 98 along both x and z, so about 138.6 in all, within the limit of 200.
  EXPECT_NEAR(hit.distance, std::sqrt(2.0f) * 98.0f, 0.01f);
  ASSERT_TRUE(physics->raycast({300, 2, -50}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object()->name(), "Wide");
  // The slope drops 0.05 per unit of x, so after 50 units the ray meets the end face at x = 200 at
  // height 2.5, within the box's 0 to 4.
  ASSERT_TRUE(physics->raycast({150, 5, 0.5f}, {1, -0.05f, 0}, hit));
  EXPECT_EQ(hit.object()->name(), "Wide");  // grazing along it: found once, at its nearest
  EXPECT_NEAR(hit.point.x, 200.0f, 0.01f);
  ASSERT_TRUE(physics->raycast({1234, 3, -777}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.object()->name(), "Ground");
  const auto all = physics->raycastAll({300, 50, 0}, {0, -1, 0});
  // Exactly two, though both boxes span many cells: each collider is listed once. Wide, with its
  // top at y = 4, comes before the ground at 0.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].object()->name(), "Wide");
  EXPECT_EQ(all[1].object()->name(), "Ground");
}

TEST_F(QueriesTest, RaysFindBodiesWhereTheLastStepLeftThem) {
  RigidBody* bullet = sphereBody("Bullet", {0, 1, 0}, 0.2f);
  bullet->use_gravity = false;
  bullet->setVelocity({200, 0, 0});  // 4 units a step: several grid cells in a few steps
  steps(10);
  const float x = bullet->object().position().x;
  ASSERT_NEAR(x, 40.0f, 0.01f);
  RaycastHit hit;
  // Cast straight down at the place the sphere has reached. There is no ground in this scene, so
  // the ray at x = 0 below would only hit something if the sphere were still found at its start.
  ASSERT_TRUE(physics->raycast({x, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody, bullet);
  EXPECT_FALSE(physics->raycast({0, 10, 0}, {0, -1, 0}, hit));
}

TEST(LayerTableTest, NamesAndMasks) {
  EXPECT_EQ(LayerMask::nameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::nameToLayer("Vehicle Mesh Collider"), 12);
  EXPECT_EQ(LayerMask::nameToLayer("Weapon"), 14);
  // An unknown name gives -1, which is not a layer number, so it cannot be mistaken for layer 0.
  EXPECT_EQ(LayerMask::nameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::layerToName(2), "Ignore Raycast");
  const LayerMask m = LayerMask::getMask({"Default", "Terrain", "Vehicle Mesh Collider", "Walls", "Weapon"});
  // A mask has one bit per layer, at the position of the layer's number, so the names combine by
  // OR whatever their order.
  EXPECT_EQ(m.value, (1u << 0) | (1u << kLayerTerrain) | (1u << 12) | (1u << kLayerWalls) | (1u << 14));
  EXPECT_TRUE(m.contains(14));
  EXPECT_FALSE(m.contains(8));
  // A name belongs to one layer at a time. "Weapon" already names layer 14, so the call is
  // refused, and layer 3 can still take another name afterwards.
  EXPECT_FALSE(LayerTable::setName(3, "Weapon"));  // taken
  EXPECT_TRUE(LayerTable::setName(3, "Props"));
  EXPECT_EQ(LayerMask::nameToLayer("Props"), 3);
}

}  // namespace
}  // namespace engine::test

// Time rules, determinism, hierarchy changes and the debug view.
#include <gtest/gtest.h>

#include <cstring>

#include "physics_fixture.h"

namespace engine::test {
namespace {

using WorldRulesTest = PhysicsTest;

// The twenty stopped frames add up to 0.4 s. The single step after the scale returns to 1 shows
// that this time is not saved up and replayed.
TEST_F(WorldRulesTest, NoStepAtTimeScaleZero) {
  RigidBody* rb = boxBody("Body", {0, 10, 0});
  world.time().timeScale = 0.0f;
  for (int i = 0; i < 20; ++i) world.frame(0.02f);
  EXPECT_EQ(physics->stats().steps, 0u);
  EXPECT_FLOAT_EQ(rb->object().position().y, 10.0f);
  world.time().timeScale = 1.0f;
  world.frame(0.02f);
  EXPECT_EQ(physics->stats().steps, 1u);
}

TEST_F(WorldRulesTest, StepLengthFollowsTheFixedStepAndTimeScale) {
  struct Case {
    float fixed_dt;
    float time_scale;
    uint64_t steps_per_second;  // of frames of unscaled time
  };
  // A hundred frames of 0.01 s make one second. At scale 0.1 only 0.1 s of it is simulated, which
  // is 5 steps of 0.02 s and a final speed of 0.981.
  for (Case c : {Case{0.02f, 1.0f, 50}, Case{0.01f, 1.0f, 100}, Case{0.02f, 0.1f, 5}}) {
    // Each case builds its own world, so the step counter starts at zero and no time setting
    // carries over from the case before.
    World w;
    installPhysics(w);
    w.time().fixedDeltaTime = c.fixed_dt;
    w.time().timeScale = c.time_scale;
    Object* o = w.createObject("Body");
    o->setPosition({0, 100, 0});
    o->addComponent<SphereCollider>();
    RigidBody* rb = o->addComponent<RigidBody>();
    for (int i = 0; i < 100; ++i) w.frame(0.01f);
    EXPECT_EQ(w.system<PhysicsWorld>()->stats().steps, c.steps_per_second) << c.fixed_dt;
    // Fallen for the simulated time, whatever the step: v = g t.
    EXPECT_NEAR(rb->velocity().y, -9.81f * c.time_scale, 1e-3f) << c.fixed_dt;
  }
}

// A pile of boxes and a driving car, run in a fresh world.
std::vector<float> runScene() {
  // The scene is built in a fresh world on each call, with the same objects in the same order.
  // Anything that differed between two calls here would break the bitwise comparison.
  World w;
  installPhysics(w);
  Object* ground = w.createObject("Ground");
  ground->setPosition({0, -0.5f, 0});
  ground->addComponent<BoxCollider>()->size = {100, 1, 100};
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 20; ++i) {
    Object* o = w.createObject("Box");
    // Uneven offsets and tilts make the pile topple into many contacts, where even a small
    // difference between runs would grow and show up in the final poses.
    o->setPosition({0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)});
    o->setEulerAngles({float(i * 7), float(i * 13), 0});
    o->addComponent<BoxCollider>();
    bodies.push_back(o->addComponent<RigidBody>());
  }
  Object* car = w.createObject("Car");
  car->setPosition({10, 0.9f, 0});
  w.createObject("Shell", car)->addComponent<BoxCollider>()->size = {1.8f, 0.6f, 4};
  std::vector<WheelCollider*> wheels;
  for (Vec3 p : {Vec3(-0.85f, -0.2f, 1.3f), Vec3(0.85f, -0.2f, 1.3f), Vec3(-0.85f, -0.2f, -1.3f),
                 Vec3(0.85f, -0.2f, -1.3f)}) {
    Object* wo = w.createObject("Wheel", car);
    wo->setLocalPosition(p);
    wheels.push_back(wo->addComponent<WheelCollider>());
    wheels.back()->radius = 0.35f;
  }
  RigidBody* car_body = car->addComponent<RigidBody>();
  car_body->mass = 1200;
  bodies.push_back(car_body);
  for (int i = 0; i < 300; ++i) {
    // One random number per frame drives both controls: 0 to 1 becomes 0 to 800 of torque on the
    // rear wheels and -15 to 15 degrees of steering on the front ones.
    const float input = w.random().range(0.0f, 1.0f);  // seeded "player" input
    wheels[2]->motor_torque = wheels[3]->motor_torque = 800.0f * input;
    wheels[0]->steer_angle = wheels[1]->steer_angle = 30.0f * (input - 0.5f);
    w.frame(0.02f);
  }
  std::vector<float> out;
  for (RigidBody* b : bodies) {
    const Vec3 p = b->object().position();
    const Quat q = b->object().rotation();
    // Seven floats per body, so 20 boxes and the car give 147 values.
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST_F(WorldRulesTest, SameSeedAndInputGiveTheSameResultBitForBit) {
  const std::vector<float> a = runScene();
  const std::vector<float> b = runScene();
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as different. The
  // sizes must be checked first, because memcmp reads the same length from both vectors.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST_F(WorldRulesTest, ColliderHungUnderABodyJoinsItAndLeavesItWhenUnhung) {
  Object* box = staticBox("Box", {3, 5, 0}, Vec3(1));
  RigidBody* body = boxBody("Body", {0, 5, 0});
  // Without gravity the body coasts at a steady speed, so its z is simply 2 units per second times
  // the time passed.
  body->use_gravity = false;
  steps(1);
  Collider* c = box->getComponent<Collider>();
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  box->setParent(&body->object());
  // The change of parent is checked after a step has run, not straight after setParent.
  steps(1);
  EXPECT_EQ(c->attachedRigidbody(), body);
  body->setVelocity({0, 0, 2});
  seconds(1.0f);
  EXPECT_NEAR(box->position().z, 2.0f, 0.05f);  // carried by the body
  box->setParent(nullptr);
  seconds(1.0f);
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  EXPECT_NEAR(box->position().z, 2.0f, 0.05f);  // static again, left behind
  EXPECT_NEAR(body->object().position().z, 4.0f, 0.1f);
}

TEST_F(WorldRulesTest, RemovingTheBodyLeavesItsCollidersStatic) {
  ground();
  RigidBody* body = boxBody("Crate", {0, 3, 0});
  Collider* c = body->object().getComponent<Collider>();
  steps(5);
  EXPECT_EQ(c->attachedRigidbody(), body);
  const float y = body->object().position().y;
  // This destroys the component only. The object and its collider live on, so c stays valid below.
  world.destroy(body);
  steps(1);
  // A crate still falling would be resting near y = 0.5 after this second, far outside the
  // tolerance of the height check.
  seconds(1.0f);
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  EXPECT_TRUE(c->inPhysicsWorld());
  EXPECT_NEAR(c->object().position().y, y - 9.81f * 0.02f * 0.02f * 15, 0.1f);  // stopped there
  RaycastHit hit;
  EXPECT_TRUE(physics->raycast(c->object().position() + Vec3(0, 5, 0), {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, c);
}

TEST_F(WorldRulesTest, CapsuleShrunkAtRunTimeIsSeenByQueries) {
  Object* person = world.createObject("Person");
  person->setPosition({0, 1, 0});
  auto* cap = person->addComponent<CapsuleCollider>();
  RaycastHit hit;
  EXPECT_TRUE(physics->raycast({-5, 1.3f, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, -0.5f, 1e-4f);  // the cylinder part
  EXPECT_TRUE(physics->raycast({-5, 1.8f, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, -0.4f, 1e-4f);  // the top cap: sqrt(0.5^2 - 0.3^2)
  // The new height is less than twice the radius, so no straight part can be left. The centre
  // moves to world y = 1 - 1 = 0, where the last ray passes through it and meets the surface at x
  // = -0.1.
  cap->radius = 0.1f;
  cap->height = 0.1f;
  cap->center = {0, -1, 0};
  // The edited fields are given one frame to reach the physics shape before the next queries.
  world.frame(0.02f);
  EXPECT_FALSE(physics->raycast({-5, 1.8f, 0}, {1, 0, 0}, hit));
  ASSERT_TRUE(physics->raycast({-5, 0, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, -0.1f, 1e-4f);
}

TEST_F(WorldRulesTest, MeshCollidersAreStaticGroundOrLeftOutOfDynamicBodies) {
  Object* floor = world.createObject("Floor");
  auto* mesh = floor->addComponent<MeshCollider>();
  // The collider was already enabled by addComponent, before it had any vertices, hence the switch
  // off and on below.
  mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Both triangles are wound so that their normals point up, towards the falling crate.
  mesh->indices = {0, 2, 1, 0, 3, 2};
  floor->setActive(false);
  floor->setActive(true);  // fields are read when the collider is enabled
  RigidBody* crate = boxBody("Crate", {0, 2, 0});
  seconds(2.0f);
  EXPECT_NEAR(crate->object().position().y, 0.5f, 0.03f);

  Object* rock = world.createObject("Rock");
  // The floor ends at x = 5, so the rock starts clear of both the floor and the crate.
  rock->setPosition({8, 5, 0});
  auto* rock_mesh = rock->addComponent<MeshCollider>();
  rock_mesh->setMesh(mesh->sharedMesh());
  rock->addComponent<RigidBody>();
  steps(1);
  EXPECT_TRUE(Log::contains(LogLevel::Warning, "non-convex mesh cannot be part of a dynamic body"));
  // The flag is changed on a live collider, with no switching off and on, and has to take effect
  // for the rock to land at all.
  rock_mesh->convex = true;  // its hull is fine
  // Moved above the crate, whose top is at 0.5 + 0.5 = 1. With the margin the flat hull comes to
  // rest at 1.04.
  rock->setPosition({0, 3, 0});
  seconds(2.0f);
  // On top of the crate (the flat hull keeps Bullet's 0.04 margin around it).
  EXPECT_NEAR(rock->position().y, 1.04f, 0.03f);
}

TEST_F(WorldRulesTest, DebugViewIsOffByDefaultAndOutlinesColliders) {
  staticBox("Box", {0, 0, 0}, Vec3(1));
  Object* zone = staticBox("Zone", {3, 0, 0}, Vec3(1));
  zone->getComponent<BoxCollider>()->is_trigger = true;
  steps(1);
  EXPECT_FALSE(physics->debugDraw());
  EXPECT_TRUE(physics->debugLines().empty());
  physics->setDebugDraw(true);
  // No step runs between turning the view on and reading it, so the lines must be there at once.
  const auto& lines = physics->debugLines();
  ASSERT_EQ(lines.size(), 24u);  // twelve edges per box
  int trigger_lines = 0;
  for (const DebugLine& l : lines) {
    // Both boxes are unit cubes, so a line of any other length would be a diagonal or a wrongly
    // scaled edge.
    EXPECT_NEAR(glm::distance(l.start, l.end), 1.0f, 1e-3f);
    trigger_lines += l.color == debug_colors::kTrigger;
  }
  EXPECT_EQ(trigger_lines, 12);
  physics->setDebugDraw(false);
  EXPECT_TRUE(physics->debugLines().empty());
}

}  // namespace
}  // namespace engine::test

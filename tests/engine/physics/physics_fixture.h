/*
 * Builds a fresh world with physics for each test and drives it in whole physics steps, so that
 * expected distances and speeds can be worked out by hand. The helpers place objects and hand back
 * pointers to what they added; tests then change fields and call steps or seconds to let the
 * changes play out. Contact callbacks on attached probes write to one shared event list, which
 * count searches by exact text.
 */
#pragma once
// Small scenes for the physics tests: a world with physics, static boxes,
// bodies, and a probe behaviour that records the contact events it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace engine::test {

// Records "<object>.<event>:<other object>" for every contact event.
class ContactProbe : public Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  int enters = 0, stays = 0, exits = 0;
  Collision last_collision;

  // The comma operator logs, counts and stores in one statement. The stored copy outlives the
  // callback, so a test can look at it after the step.
  void onCollisionEnter(const Collision& c) override { note("collisionEnter", c), ++enters, last_collision = c; }
  void onCollisionStay(const Collision& c) override { note("collisionStay", c), ++stays; }
  void onCollisionExit(const Collision& c) override { note("collisionExit", c), ++exits; }
  void onTriggerEnter(const TriggerContact& c) override { note("triggerEnter", c), ++enters; }
  void onTriggerStay(const TriggerContact& c) override { note("triggerStay", c), ++stays; }
  void onTriggerExit(const TriggerContact& c) override { note("triggerExit", c), ++exits; }

 private:
  // Collisions pass through here as trigger contacts, since only the other object's name is
  // needed. With a null log the text is dropped, but the callers' counters still advance.
  void note(const char* what, const TriggerContact& c) {
    if (log) log->push_back(object().name() + "." + what + ":" + c.other_object->name());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    Log::setEcho(false);
    installPhysics(world);
    physics = world.system<PhysicsWorld>();
  }

  // A static box (no rigid body).
  Object* staticBox(const std::string& name, Vec3 pos, Vec3 size, int layer = 0) {
    Object* o = world.createObject(name);
    o->setLayer(layer);
    o->setPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  // Centred half a unit down with a height of 1, so the top face lies at y = 0.
  Object* ground(float half = 50.0f) { return staticBox("Ground", {0, -0.5f, 0}, {2 * half, 1, 2 * half}); }

  // A dynamic box body.
  RigidBody* boxBody(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), float mass = 1.0f,
                     int layer = 0) {
    Object* o = world.createObject(name);
    o->setLayer(layer);
    o->setPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    RigidBody* rb = o->addComponent<RigidBody>();
    rb->mass = mass;
    return rb;
  }

  RigidBody* sphereBody(const std::string& name, Vec3 pos, float radius, float mass = 1.0f) {
    Object* o = world.createObject(name);
    o->setPosition(pos);
    o->addComponent<SphereCollider>()->radius = radius;
    RigidBody* rb = o->addComponent<RigidBody>();
    rb->mass = mass;
    return rb;
  }

  ContactProbe* probe(Object* o) {
    ContactProbe* p = o->addComponent<ContactProbe>();
    p->log = &events;
    return p;
  }

  // Runs frames of exactly one physics step each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime);
  }
  // The added half rounds to the nearest whole step before the cast truncates: at 0.02 s a step, a
  // quotient of 49.999 still gives 50.
  void seconds(float s) { steps(int(s / world.time().fixedDeltaTime + 0.5f)); }

  int count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : events) n += e == entry;
    return n;
  }

  World world;
  PhysicsWorld* physics = nullptr;
  std::vector<std::string> events;
};

}  // namespace engine::test

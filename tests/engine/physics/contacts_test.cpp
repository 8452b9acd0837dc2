/*
 * Checks which contact callbacks the physics hands out, to which objects and how often. A test
 * builds a small scene, puts probes on the objects it listens to, steps the world and then counts
 * recorded entries of the form "Receiver.event:Other". The entries pile up in one list for the
 * whole test, so a count includes earlier phases unless the list is cleared. Probes go on before
 * the first step, or the enter would be missed. Layer switches lie outside the world and have to
 * be reset separately.
 */
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace engine::test {
namespace {

class ContactsTest : public PhysicsTest {
 protected:
  // Layer switches are static and outlive the world of a test; left on, they would let objects
  // fall through each other in later tests.
  ~ContactsTest() override { LayerCollision::resetForTests(); }

  Object* triggerBox(const std::string& name, Vec3 pos, Vec3 size) {
    Object* o = staticBox(name, pos, size);
    o->getComponent<BoxCollider>()->is_trigger = true;
    return o;
  }
  // A ball that flies along +x without gravity.
  RigidBody* flyingBall(const std::string& name, Vec3 pos, float speed) {
    RigidBody* rb = sphereBody(name, pos, 0.25f);
    rb->use_gravity = false;
    rb->setVelocity({speed, 0, 0});
    return rb;
  }
};

TEST_F(ContactsTest, TriggerEnterAndLeaveArriveOnceEachOnBothSides) {
  // The zone spans x -1 to 1 and the ball has radius 0.25, so at 5 units/s it touches after 0.35
  // s, at x = -1.25, and is clear after 0.85 s, at x = 1.25.
  probe(triggerBox("Zone", {0, 0, 0}, {2, 2, 2}));
  probe(&flyingBall("Ball", {-3, 0, 0}, 5.0f)->object());
  seconds(2.0f);  // through the zone and well out of it
  EXPECT_EQ(count("Zone.triggerEnter:Ball"), 1);
  EXPECT_EQ(count("Ball.triggerEnter:Zone"), 1);
  EXPECT_EQ(count("Zone.triggerExit:Ball"), 1);
  EXPECT_EQ(count("Ball.triggerExit:Zone"), 1);
  EXPECT_GT(count("Zone.triggerStay:Ball"), 5);
  EXPECT_EQ(count("Ball.collisionEnter:Zone"), 0);
}

TEST_F(ContactsTest, CollisionEnterStayAndExitOnce) {
  ground();
  RigidBody* crate = boxBody("Crate", {0, 2, 0});
  probe(&crate->object());
  seconds(2.0f);
  EXPECT_EQ(count("Crate.collisionEnter:Ground"), 1);
  EXPECT_GT(count("Crate.collisionStay:Ground"), 10);
  // A crate at rest must keep its contact; a flicker between steps would show up as an exit here.
  EXPECT_EQ(count("Crate.collisionExit:Ground"), 0);
  // Lifted by code instead of by a push: the lost contact still has to be reported.
  crate->object().setPosition({0, 5, 0});
  steps(2);
  EXPECT_EQ(count("Crate.collisionExit:Ground"), 1);
  seconds(2.0f);
  // Counts are cumulative: the first landing and the one after the lift.
  EXPECT_EQ(count("Crate.collisionEnter:Ground"), 2);
}

TEST_F(ContactsTest, CollisionCarriesImpactVelocityPointAndNormal) {
  ground();
  // The underside starts 0.1 above the ground, which takes about 0.025 s at 4 units/s.
  RigidBody* ball = sphereBody("Ball", {0, 0.6f, 0}, 0.5f);
  ball->setVelocity({0, -4, 0});
  ContactProbe* p = probe(&ball->object());
  steps(5);
  ASSERT_EQ(p->enters, 1);
  const Collision& c = p->last_collision;
  EXPECT_EQ(c.other_object->name(), "Ground");
  // Ground has a collider but no RigidBody, so there is no body to name.
  EXPECT_EQ(c.other_body, nullptr);
  EXPECT_EQ(c.self, ball->object().getComponent<Collider>());
  // Velocity of the other side minus the own: 0 - (-4) = +4, with some room left below it.
  EXPECT_GT(c.relative_velocity.y, 3.5f);  // the ground comes up at the ball
  EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
  EXPECT_GT(c.normal.y, 0.99f);  // from the ground towards the ball
  EXPECT_GT(c.impulse, 0.0f);
}

// An exit means that two things parted. When one of them vanishes, by any of the three ways,
// neither side hears of it.
TEST_F(ContactsTest, NoLeaveWhenAnObjectInsideATriggerGoesAway) {
  enum class Way { Deactivate, Destroy, DisableCollider };
  for (Way way : {Way::Deactivate, Way::Destroy, Way::DisableCollider}) {
    // The names are the same in each pass, so old entries would be counted again.
    events.clear();
    Object* zone = triggerBox("Zone", {0, 0, 0}, {4, 4, 4});
    probe(zone);
    RigidBody* ball = flyingBall("Ball", {0, 0, 0}, 0.0f);
    probe(&ball->object());
    steps(3);
    ASSERT_EQ(count("Zone.triggerEnter:Ball"), 1);
    if (way == Way::Deactivate) ball->object().setActive(false);
    if (way == Way::Destroy) world.destroy(&ball->object());
    if (way == Way::DisableCollider) ball->object().getComponent<Collider>()->setEnabled(false);
    steps(5);
    EXPECT_EQ(count("Zone.triggerExit:Ball"), 0) << int(way);
    EXPECT_EQ(count("Ball.triggerExit:Zone"), 0) << int(way);
    if (way == Way::Deactivate) {
      // Back again: a fresh enter.
      ball->object().setActive(true);
      steps(2);
      // The list was not cleared since the first enter, so the fresh one makes two.
      EXPECT_EQ(count("Zone.triggerEnter:Ball"), 2);
      world.destroy(&ball->object());
    }
    world.destroy(zone);
    steps(1);
  }
}

TEST_F(ContactsTest, KinematicBodiesMovedByCodeFireTriggers) {
  struct Case {
    bool mover_is_trigger;  // a sensor on the moving body, or a solid body into a volume
    bool target_has_body;   // the thing passed: static or on a kinematic body
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    events.clear();
    Object* target = staticBox("Target", {0, 0, 0}, {1, 1, 1});
    // Exactly one of the pair is a trigger in every case.
    target->getComponent<BoxCollider>()->is_trigger = !c.mover_is_trigger;
    if (c.target_has_body) target->addComponent<RigidBody>()->is_kinematic = true;
    Object* mover = staticBox("Mover", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
    mover->getComponent<BoxCollider>()->is_trigger = c.mover_is_trigger;
    mover->addComponent<RigidBody>()->is_kinematic = true;
    probe(target);
    probe(mover);
    for (int i = 0; i < 60; ++i) {
      // Sixty moves of 0.1 take it from x = -3 to 3. The two overlap while their centres are less
      // than 0.5 + 0.25 = 0.75 apart, so a move of 0.1 cannot jump over the target.
      mover->setPosition(mover->position() + Vec3(0.1f, 0, 0));
      steps(1);
    }
    EXPECT_EQ(count("Target.triggerEnter:Mover"), 1) << c.mover_is_trigger << c.target_has_body;
    EXPECT_EQ(count("Mover.triggerExit:Target"), 1) << c.mover_is_trigger << c.target_has_body;
    world.destroy(target);
    world.destroy(mover);
    steps(1);
  }
}

// The mover passes right through the wall. A kinematic body against a static collider is no
// collision, and with no trigger on either side there is nothing else to report.
TEST_F(ContactsTest, SolidsWithoutADynamicBodyReportNothing) {
  staticBox("Wall", {0, 0, 0}, {1, 4, 4});
  Object* mover = staticBox("Mover", {-3, 0, 0}, {1, 1, 1});
  mover->addComponent<RigidBody>()->is_kinematic = true;
  probe(mover);
  for (int i = 0; i < 60; ++i) {
    mover->setPosition(mover->position() + Vec3(0.1f, 0, 0));
    steps(1);
  }
  EXPECT_TRUE(events.empty());
}

// The car has the body and no collider; its two children have colliders and no body. A contact
// therefore has two receivers: the child that was touched and the car.
TEST_F(ContactsTest, ChildCollidersReportToTheirObjectAndToTheBody) {
  ground();
  Object* car = world.createObject("Car");
  car->setPosition({0, 1, 0});
  Object* shell = world.createObject("vehicle_collider", car);
  shell->addComponent<BoxCollider>()->size = {2, 1, 4};
  Object* sensor = world.createObject("Sensor", car);
  // The sensor spans z 2 to 4, just ahead of the shell, which ends at z = 2. It is as high as the
  // shell, so it reaches the ground too once the car has landed.
  sensor->setLocalPosition({0, 0, 3});
  auto* sensor_box = sensor->addComponent<BoxCollider>();
  sensor_box->is_trigger = true;
  sensor_box->size = {2, 1, 2};
  // Added after the children's colliders, so the body has to take in colliders that already exist
  // below it.
  RigidBody* body = car->addComponent<RigidBody>();
  body->mass = 100;
  ContactProbe* car_probe = probe(car);
  probe(shell);
  probe(sensor);
  RigidBody* walker = sphereBody("Walker", {0, 0.5f, 3}, 0.3f);  // stands in the sensor
  // Kinematic, so it stays in the sensor and does not fall or get pushed away.
  walker->is_kinematic = true;
  seconds(1.0f);
  EXPECT_EQ(count("vehicle_collider.collisionEnter:Ground"), 1);
  EXPECT_EQ(count("Car.collisionEnter:Ground"), 1);
  // The car hears of the contact, but self still names the child's collider that was hit.
  EXPECT_EQ(car_probe->last_collision.self, shell->getComponent<Collider>());
  EXPECT_EQ(count("Sensor.triggerEnter:Walker"), 1);
  EXPECT_EQ(count("Car.triggerEnter:Walker"), 1);
  EXPECT_EQ(count("Sensor.collisionEnter:Ground"), 0);  // a trigger never collides
  EXPECT_EQ(sensor_box->attachedRigidbody(), body);
}

TEST_F(ContactsTest, TriggerFlagChangesAtRunTime) {
  Object* floor = staticBox("Floor", {0, 0, 0}, {4, 0.5f, 4});
  RigidBody* crate = boxBody("Crate", {0, 1.5f, 0});
  probe(&crate->object());
  seconds(1.0f);
  EXPECT_EQ(count("Crate.collisionEnter:Floor"), 1);
  floor->getComponent<BoxCollider>()->is_trigger = true;  // the crate drops into it
  // Short on purpose: a fall of 0.2 s covers about 0.2 units, so the crate has left its resting
  // height of 0.75 but is still inside the floor.
  seconds(0.2f);
  EXPECT_EQ(count("Crate.collisionExit:Floor"), 1);
  EXPECT_EQ(count("Crate.triggerEnter:Floor"), 1);
  EXPECT_LT(crate->object().position().y, 0.7f);
  // Lifted out before the floor turns solid, so that it lands from above and does not start inside
  // a solid box.
  crate->object().setPosition({0, 3, 0});
  floor->getComponent<BoxCollider>()->is_trigger = false;  // solid again: it lands on it
  seconds(1.5f);
  EXPECT_EQ(count("Crate.collisionEnter:Floor"), 2);
  // The floor's top is at 0.25 and half the crate adds 0.5.
  EXPECT_NEAR(crate->object().position().y, 0.75f, 0.05f);
}

TEST_F(ContactsTest, SwitchedOffLayersPassThroughEachOther) {
  struct Case {
    bool switched_off;
    bool lands;
  };
  for (Case c : {Case{false, true}, Case{true, false}}) {
    // Starts each pass with no layers switched off, whatever the pass before it set.
    LayerCollision::resetForTests();
    if (c.switched_off) Physics::ignoreLayerCollision(8, 17);
    Object* floor = staticBox("Floor", {0, 0, 0}, {10, 1, 10}, 8);
    RigidBody* a = boxBody("A", {0, 2, 0}, Vec3(1), 1.0f, 17);
    // The control: on layer 0 it must land on the same floor in both passes.
    RigidBody* b = boxBody("B", {0, 2, 3}, Vec3(1), 1.0f, 0);  // other layers still collide
    seconds(1.5f);
    // At rest the box is at 0.5 + 0.5 = 1.0; one that fell through is far below 0.9 by now.
    EXPECT_EQ(a->object().position().y > 0.9f, c.lands) << c.switched_off;
    EXPECT_NEAR(b->object().position().y, 1.0f, 0.05f);
    for (Object* o : {floor, &a->object(), &b->object()}) world.destroy(o);
    steps(1);
  }
  // Asked with the layers swapped: the switch belongs to the pair, not to an order. The last pass
  // left it on.
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(17, 8));
}

TEST_F(ContactsTest, SwitchingLayersOffWhileTouchingSeparatesThem) {
  staticBox("Floor", {0, 0, 0}, {10, 1, 10}, 8);
  RigidBody* a = boxBody("A", {0, 1, 0}, Vec3(1), 1.0f, 17);
  probe(&a->object());
  seconds(1.0f);
  ASSERT_NEAR(a->object().position().y, 1.0f, 0.05f);
  Physics::ignoreLayerCollision(8, 17);
  // A body at rest may be asleep, and a sleeping one would stay in the air although its floor no
  // longer holds it.
  a->wakeUp();
  seconds(1.0f);
  EXPECT_LT(a->object().position().y, 0.0f);
  // Both objects are still there, so this parting is reported, unlike when one of them goes away.
  EXPECT_EQ(count("A.collisionExit:Floor"), 1);
}

// Callbacks may change the scene: they run after the step, outside Bullet.
class Wrecker : public Behaviour {
 public:
  // Each line changes the set of colliders while contacts of the same step may still be waiting to
  // be handed out: one is taken away, one is added to the receiver and one comes with a new
  // object.
  void onTriggerEnter(const TriggerContact& c) override {
    c.other_object->setActive(false);
    object().addComponent<SphereCollider>()->radius = 0.1f;
    world().createObject("Debris")->addComponent<BoxCollider>();
  }
};

TEST_F(ContactsTest, CallbacksMayDeactivateAndCreateColliders) {
  Object* zone = triggerBox("Zone", {0, 0, 0}, {2, 2, 2});
  zone->addComponent<Wrecker>();
  probe(zone);
  std::vector<RigidBody*> balls;
  // The balls sit at x = -0.5, 0 and 0.5, all inside the zone from the first step. They share one
  // name, so the counts below cover all three.
  for (int i = 0; i < 3; ++i) balls.push_back(flyingBall("Ball", {-0.5f + 0.5f * i, 0, 0}, 0.0f));
  steps(3);
  // The first enter deactivated its ball; the others of that step were
  // skipped only if their ball was gone too, so each ball entered once at most.
  EXPECT_LE(count("Zone.triggerEnter:Ball"), 3);
  EXPECT_GE(count("Zone.triggerEnter:Ball"), 1);
  // The balls went away by deactivation, which gives no exit.
  EXPECT_EQ(count("Zone.triggerExit:Ball"), 0);
  for (RigidBody* b : balls) EXPECT_FALSE(b->object().activeInHierarchy());
}

TEST_F(ContactsTest, DisabledBehavioursStillHearContacts) {
  Object* zone = triggerBox("Zone", {0, 0, 0}, {2, 2, 2});
  ContactProbe* p = probe(zone);
  // Switches off the probe alone; the zone's collider stays on. Disabling a behaviour is therefore
  // no way to silence its contact callbacks.
  p->setEnabled(false);
  flyingBall("Ball", {0, 0, 0}, 0.0f);
  steps(2);
  EXPECT_EQ(count("Zone.triggerEnter:Ball"), 1);
}

}  // namespace
}  // namespace engine::test

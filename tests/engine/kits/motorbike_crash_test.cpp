// The motorbike's crash: a wall hit hard throws the rider off through the
// ragdoll with the bike's speed and lets the bike fall; a soft touch does
// not; the rider's flag set from outside (the game's crash trigger) does the
// same; the crash event is read once; recover() seats the rider again.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ragdoll.h"
#include "moto_fixture.h"

namespace engine::kits::test {
namespace {

class MotoCrashTest : public MotoTest {
 protected:
  // A wall across the road 30 m ahead of the start.
  Object* wall() {
    Object* w = world.createObject("Wall");
    w->setPosition({0, 1.5f, 30});
    w->addComponent<BoxCollider>()->size = {12, 3, 1};
    return w;
  }
  // Rides at `speed` m/s until the wall stops the bike (or 8 s pass).
  void rideInto(float speed) {
    seconds(0.5f);
    for (int i = 0; i < 400 && !bike->crashed() && root().position().z < 28.0f; ++i) {
      cruise(speed);
      steps(1);
    }
  }
  anim::Ragdoll* ragdoll() const { return bike->rider.get()->getComponent<anim::Ragdoll>(); }
};

struct ImpactCase {
  float speed;  // m/s into the wall
  bool crash;
};

TEST_F(MotoCrashTest, AHardHitThrowsTheRiderAndASoftOneDoesNot) {
  for (const ImpactCase c : {ImpactCase{2.0f, false}, ImpactCase{12.0f, true}}) {
    SCOPED_TRACE("into the wall at " + std::to_string(c.speed) + " m/s");
    Object* w = wall();
    makeBike(true);
    ASSERT_TRUE(bike->riderComponent());
    rideInto(c.speed);
    const float speed_at_hit = bike->speed();
    seconds(0.2f);
    EXPECT_EQ(bike->crashed(), c.crash);
    EXPECT_EQ(bike->takeCrashEvent(), c.crash);
    EXPECT_FALSE(bike->takeCrashEvent());  // one event a crash
    MotorbikeRider* rider = bike->riderComponent();
    EXPECT_EQ(rider->thrown(), c.crash);
    EXPECT_EQ(rider->crashed, c.crash);
    if (c.crash) {
      EXPECT_GT(speed_at_hit, c.speed * 0.8f);
      EXPECT_EQ(ragdoll()->appliedState(), anim::RagdollState::Ragdolled);
      EXPECT_EQ(rider->object().parent(), nullptr);  // off the bike
      // The rider flies on over the bars with the bike's speed.
      RigidBody* pelvis = ragdoll()->body(anim::RagdollPart::Pelvis);
      ASSERT_TRUE(pelvis);
      seconds(2.5f);
      EXPECT_GT(std::abs(bike->lean()), 45.0f) << "the bike should lie on its side";
      EXPECT_LT(pelvis->object().position().y, 0.6f);  // the rider lies on the ground
    } else {
      EXPECT_EQ(ragdoll()->appliedState(), anim::RagdollState::Animated);
      EXPECT_EQ(rider->object().parent(), &root());
      seconds(1.0f);
      EXPECT_LT(std::abs(bike->lean()), 2.0f);
    }
    world.destroy(&root());
    world.destroy(w);
    steps(1);
  }
}

TEST_F(MotoCrashTest, TheRidersFlagSetFromOutsideCrashesTheBike) {
  makeBike(true);
  seconds(0.5f);
  for (int i = 0; i < 300 && bike->speed() < 10.0f; ++i) {
    cruise(10.0f);
    steps(1);
  }
  const Vec3 velocity = bike->body()->velocity();
  bike->riderComponent()->crashed = true;  // what the game's crash trigger does
  steps(2);
  EXPECT_TRUE(bike->crashed());
  EXPECT_TRUE(bike->takeCrashEvent());
  ASSERT_EQ(ragdoll()->appliedState(), anim::RagdollState::Ragdolled);
  // The limp body starts with the bike's velocity (plus the small throw up).
  RigidBody* chest = ragdoll()->body(anim::RagdollPart::Chest);
  ASSERT_TRUE(chest);
  EXPECT_NEAR(chest->velocity().z, velocity.z, 2.0f);
  // Nothing drives a crashed bike: throttle does nothing, it falls over.
  bike->throttle = 1.0f;
  seconds(3.0f);
  EXPECT_LT(std::abs(bike->speed()), 3.0f);
  EXPECT_GT(std::abs(bike->lean()), 45.0f);

  bike->throttle = 0.0f;
  bike->recover();
  seconds(1.5f);
  EXPECT_FALSE(bike->crashed());
  EXPECT_FALSE(bike->riderComponent()->thrown());
  EXPECT_EQ(bike->rider.get()->parent(), &root());
  EXPECT_EQ(ragdoll()->appliedState(), anim::RagdollState::Animated);
  EXPECT_GT(root().up().y, 0.99f);
  bike->throttle = 0.5f;
  seconds(2.0f);
  EXPECT_GT(bike->speed(), 3.0f);  // rideable again
}

TEST_F(MotoCrashTest, ALeanPastTheLimitIsAFall) {
  makeBike(true);
  seconds(0.5f);
  // Something the balance cannot hold: a blow from the side at the saddle.
  bike->body()->addForceAtPosition(root().right() * 2500.0f, root().transformPoint({0, 1.0f, 0}),
                                   ForceMode::Impulse);
  seconds(1.0f);
  EXPECT_TRUE(bike->crashed());
  EXPECT_TRUE(bike->riderComponent()->thrown());
}

}  // namespace
}  // namespace engine::kits::test

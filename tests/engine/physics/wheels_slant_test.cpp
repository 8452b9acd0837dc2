// Suspension mounted at a slant (a fork's rake, a car pitched under load):
// the dampers read how fast the mount nears the ground, so at speed over flat
// ground the body rides as high as it stands.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace engine::test {
namespace {

class SlantedWheelsTest : public PhysicsTest {
 protected:
  // A 600 kg box on four wheels whose axes lean `rake` degrees back.
  RigidBody* makeCart(float rake) {
    Object* root = world.createObject("Cart");
    root->setPosition({0, 0.9f, 0});
    Object* shell = world.createObject("Shell", root);
    shell->addComponent<BoxCollider>()->size = {1.6f, 0.4f, 3.0f};
    const Vec3 mounts[4] = {{-0.7f, -0.2f, 1.1f}, {0.7f, -0.2f, 1.1f}, {-0.7f, -0.2f, -1.1f}, {0.7f, -0.2f, -1.1f}};
    for (const Vec3& m : mounts) {
      Object* w = world.createObject("Wheel", root);
      w->setLocalPosition(m);
      w->setLocalRotation(glm::angleAxis(glm::radians(-rake), kRight));
      auto* wc = w->addComponent<WheelCollider>();
      wc->radius = 0.35f;
      wc->sideways_friction = 0.0f;  // nothing but the suspension acts across
      wc->forward_friction = 0.0f;   // and it rolls freely
    }
    RigidBody* body = root->addComponent<RigidBody>();
    body->mass = 600.0f;
    body->setCenterOfMass({0, -0.2f, 0});
    return body;
  }
};

TEST_F(SlantedWheelsTest, RidesAsHighAtSpeedAsAtRest) {
  for (float rake : {0.0f, 4.0f}) {
    SCOPED_TRACE("rake " + std::to_string(rake));
    Object* g = ground(400);
    RigidBody* cart = makeCart(rake);
    seconds(2.0f);
    const float rest = cart->object().position().y;
    cart->setVelocity({0, 0, 30.0f});
    seconds(1.0f);
    ASSERT_GT(cart->velocity().z, 25.0f);
    EXPECT_NEAR(cart->object().position().y, rest, 0.01f);
    EXPECT_NEAR(cart->velocity().y, 0.0f, 0.05f);
    world.destroy(&cart->object());
    world.destroy(g);
    steps(1);
  }
}

}  // namespace
}  // namespace engine::test

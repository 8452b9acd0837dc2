// "Camera_Moto": its views stepped by the named message "CameraSwitch" and
// wrapping, the target found by the name "Car_Driving", the follow behind the
// bike's heading, a wall between bike and camera, and the thrown rider
// followed after a crash.
#include <gtest/gtest.h>

#include "engine/core/message.h"
#include "engine/kits/moto_camera.h"
#include "engine/render/camera.h"
#include "moto_fixture.h"

namespace engine::kits::test {
namespace {

class MotoCameraTest : public MotoTest {
 protected:
  MotoCamera* makeCamera() {
    Object* o = world.createObject("Camera_Moto");
    o->addComponent<Camera>();
    return o->addComponent<MotoCamera>();
  }
};

TEST_F(MotoCameraTest, CameraSwitchStepsTheViewsAndWraps) {
  MotoCamera* cam = makeCamera();
  ASSERT_EQ(cam->views.size(), 4u);
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    seen.push_back(cam->currentView()->name);
    EXPECT_TRUE(cam->object().sendMessage("CameraSwitch", MessageArg(), MessageMode::Required));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"chase_near", "chase_far", "low_side", "first_person",
                                            "chase_near", "chase_far"}));
  // A view index from bad scene data past the list still steps to a view.
  cam->view = 17;
  cam->CameraSwitch();
  EXPECT_EQ(cam->view, 0);
  cam->views.clear();
  cam->CameraSwitch();
  EXPECT_EQ(cam->currentView(), nullptr);
}

TEST_F(MotoCameraTest, FollowsTheBikeNamedCarDrivingBehindItsHeading) {
  makeBike(false, {5, 0, 10}, 90.0f);  // heading +x
  root().setName("Car_Driving");
  MotoCamera* cam = makeCamera();
  seconds(2.0f);
  ASSERT_EQ(cam->target.get(), &root());
  const Vec3 p = cam->object().position();
  const MotoCameraView& v = *cam->currentView();
  EXPECT_NEAR(p.x, root().position().x + v.offset.z, 0.1f);  // behind: -x
  EXPECT_NEAR(p.y, root().position().y + v.offset.y, 0.1f);
  EXPECT_NEAR(p.z, root().position().z, 0.1f);
  EXPECT_GT(glm::dot(cam->object().forward(), root().forward()), 0.9f);  // looks ahead with the bike
  EXPECT_NEAR(cam->object().getComponent<Camera>()->field_of_view, v.field_of_view, 0.5f);

  // First person sits on the bike and leans with it.
  cam->view = 3;
  steps(1);
  EXPECT_LT(glm::distance(cam->object().position(), root().transformPoint(cam->currentView()->offset)), 1e-3f);

  // Riding away: the smoothed chase view keeps up.
  cam->view = 0;
  bike->throttle = 0.6f;
  seconds(4.0f);
  const Vec3 behind = root().position() - root().forward() * 4.2f;
  ASSERT_GT(bike->speed(), 10.0f);
  // Eased at follow_speed per second, the camera trails by speed / follow_speed.
  const float trail = bike->speed() / cam->follow_speed;
  EXPECT_NEAR(glm::distance(Vec3(cam->object().position().x, 0, cam->object().position().z),
                            Vec3(behind.x, 0, behind.z)),
              trail, 0.5f);
}

TEST_F(MotoCameraTest, AWallBehindTheBikeKeepsTheCameraOnTheBikesSide) {
  makeBike();
  Object* wall = world.createObject("Wall");
  wall->setPosition({0, 2, -2.5f});
  wall->addComponent<BoxCollider>()->size = {10, 4, 0.4f};
  MotoCamera* cam = makeCamera();
  cam->target = &root();
  cam->view = 1;  // chase far: 8 m back, through the wall
  seconds(1.0f);
  EXPECT_GT(cam->object().position().z, -2.3f + cam->wall_margin - 0.05f);
  EXPECT_LT(cam->object().position().z, 0.0f);
}

TEST_F(MotoCameraTest, AfterACrashItFollowsTheThrownRider) {
  makeBike(true);
  MotoCamera* cam = makeCamera();
  cam->target = &root();
  seconds(0.5f);
  for (int i = 0; i < 300 && bike->speed() < 12.0f; ++i) {
    cruise(12.0f);
    steps(1);
  }
  bike->crash(0.0f);
  steps(1);
  MotorbikeRider* rider = bike->riderComponent();
  ASSERT_TRUE(rider->thrown());
  EXPECT_EQ(cam->followed(), &rider->object());
  seconds(3.0f);
  // The rider slid on ahead of the bike; the camera is behind the rider.
  const Vec3 r = rider->object().position();
  EXPECT_GT(glm::distance(r, root().position()), 1.0f);
  EXPECT_NEAR(cam->object().position().z, r.z + cam->currentView()->offset.z, 1.5f);
}

}  // namespace
}  // namespace engine::kits::test

// Skinned people drawn on the GPU: run under Xvfb (`xvfb-run -a`), skipped without a display.
#include <gtest/gtest.h>

#include "engine/anim/pose.h"
#include "engine/render/camera.h"
#include "engine/render/content/skinned_people.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "gl_fixture.h"
#include "test_scene.h"

namespace engine::testing {
namespace {

using anim::HumanBone;

// Draws skinned people through the real renderer and judges them by pixels read back from the
// window and by the frame's counters. A test either keeps the world the base fixture gives it or
// calls gameWorld() first, which replaces both world and renderer. The helpers then place ground,
// camera and people, and each test renders before it measures. The raised-arm check is shared with
// the GLES fixture, which differs only in the flag it sets before the base set-up.
class SkinnedGl : public GlTest {
 protected:
  // GoogleTest runs the constructor before SetUp(), so the size is in place by the time the base
  // fixture sets itself up.
  SkinnedGl() {
    width_ = 640;
    height_ = 400;
  }
  // A world that reads the game's assets (the looks catalogue).
  void gameWorld() {
    // The old renderer lets go of its GL objects while its world still exists, because assigning
    // world_ destroys that world. Objects taken from the earlier world are gone afterwards, so a
    // test calls this before it creates any.
    renderer_->releaseGl();
    WorldOptions o;
    o.assets_dir = STREETHEAT_ASSETS_DIR;
    world_ = std::make_unique<World>(o);
    RendererOptions ro;
    ro.shadow_map_size = 1024;
    renderer_ = &installRenderer(*world_, *platform_, ro);
  }
  void ground() {
    Object* g = world_->createObject("Ground");
    g->setLocalScale({40, 1, 40});
    auto* r = g->addComponent<MeshRenderer>();
    r->setMesh("plane");
    r->color = {0.55f, 0.56f, 0.58f};
  }
  // The background is black so that a patch with nothing in it adds nothing to a brightness
  // reading. The returned component belongs to its object in the world.
  Camera* flatCamera(const Vec3& pos, const Vec3& target, float fov) {
    Camera* c = addCamera(*world_, pos, target, fov)->getComponent<Camera>();
    c->clear = CameraClear::Color;
    c->background = {0, 0, 0, 1};
    return c;
  }
  // A person facing the camera on black; the arm raised sideways must light
  // pixels above the shoulder that the hanging arm leaves black.
  void checkRaisedArm(const char* shot);
  // setBonePose() takes model-space matrices, so the parent-relative pose is run down the skeleton
  // first. The local pose needs one entry for each bone of k.
  static void pose(SkinnedMeshRenderer& r, const anim::Skeleton& k, const anim::LocalPose& local) {
    std::vector<Mat4> model;
    anim::modelSpace(k, local, model);
    r.setBonePose(model);
  }
};

TEST_F(SkinnedGl, EveryLookOfTheCatalogueDrawsAsAPersonInFewCalls) {
  gameWorld();
  addSunAndSky(*world_, false);
  ground();
  addCamera(*world_, {0.0f, 1.3f, 7.5f}, {0, 0.95f, 0}, 40);
  const LooksCatalogue& looks = personLooks(*world_);
  ASSERT_GE(looks.looks.size(), 5u);
  std::vector<std::string> names;
  for (const auto& [name, _] : looks.looks) names.push_back(name);
  const float n = float(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    Object* p = buildSkinnedPerson(*world_, *looks.look(names[i]), nullptr, names[i]);
    // The division is done in float so that an even count keeps its half and the row stays
    // centred: with 6 looks x runs from (0 - 2.5) * 0.85 = -2.125 to +2.125.
    p->setPosition({(float(i) - (n - 1) / 2) * 0.85f, 0, 0});
    p->setEulerAngles({0, 20.0f - float(i) * 8.0f, 0});
  }
  frame();
  const auto file = shotDir() / "skinned_looks.png";
  std::string error;
  ASSERT_TRUE(screenshot(*world_, file, &error)) << error;
  const ImageStats s = analysePng(file);
  EXPECT_GT(s.distinct_colours, 80);
  const FrameStats& st = renderer_->stats();
  EXPECT_EQ(st.skinned, int(names.size()));
  // Looks that share a body collapse to one mesh pointer here, since people of one body can share
  // a draw call.
  std::set<const SkinnedMesh*> bodies;
  for (const auto& [name, l] : looks.looks) bodies.insert(humanoidBody(looks, l.body)->mesh.get());
  // One instanced call per body and texture in the view and in the shadow map.
  EXPECT_LE(st.skinned_batches, int(2 * (bodies.size() + 2)));
  // Each body needs at least one call in the view and one in the shadow map. With 3 bodies the two
  // bounds allow 6 to 10 batches.
  EXPECT_GE(st.skinned_batches, int(2 * bodies.size()));
}

// Reads the same patch of the window before and after the arm is posed, with camera, light and
// body unchanged, so only the bones can account for the difference.
void SkinnedGl::checkRaisedArm(const char* shot) {
  Camera* cam = flatCamera({0, 1.3f, 4.0f}, {0, 1.1f, 0}, 45);
  Object* sun = world_->createObject("Sun");
  // At yaw 0 the light travels towards +z; 180 turns it round to -z, onto the side of the person
  // that the camera sees.
  sun->setEulerAngles({40, 180, 0});
  sun->addComponent<Light>()->kind = LightKind::Directional;
  const auto body = humanoidBody(BodyShape{});
  Object* p = world_->createObject("P");
  auto* r = p->addComponent<SkinnedMeshRenderer>();
  applyLook(*r, *body, PersonLookData{});
  const anim::Skeleton& k = *body->skeleton;
  std::vector<Mat4> rest;
  anim::modelSpace(k, anim::restPose(k), rest);
  // Where the left hand goes with the arm straight out to the left and up.
  const Vec3 shoulder(rest[size_t(k.find(HumanBone::LeftUpperArm))][3]);
  // A vector pointing straight down, turned -135 degrees about z, points along (-0.71, 0.71, 0).
  // The offset (-0.3, 0.35) lies close to that diagonal, about 0.46 m from the shoulder, so the
  // raised arm covers it.
  const Vec3 raised = shoulder + Vec3(-0.3f, 0.35f, 0.0f);
  auto brightness = [&](const Vec3& at) {
    frame();
    std::vector<uint8_t> px;
    Resolution size;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
    // return one.
    EXPECT_TRUE(renderer_->readWindow(px, size));
    // Projected with the size that was read back, so the point and the pixels share one scale. The
    // mean of a small patch around it evens out single pixels.
    const Vec3 sp = cam->worldToScreenPoint(at, size.width, size.height);
    const int x = int(sp.x), y = int(sp.y);
    const Vec3 c = meanColour(px, size.width, x - 2, y - 2, x + 3, y + 3);
    return c.r + c.g + c.b;
  };
  const float hanging = brightness(raised);
  anim::LocalPose up = anim::restPose(k);
  // About +z the hanging arm swings towards +x; the left arm goes out to -x.
  up[size_t(k.find(HumanBone::LeftUpperArm))].rotation = glm::angleAxis(glm::radians(-135.0f), Vec3(0, 0, 1));
  pose(*r, k, up);
  const float lifted = brightness(raised);
  EXPECT_LT(hanging, 20.0f) << "nothing above the shoulder at rest";
  EXPECT_GT(lifted, 120.0f) << "the raised arm covers it";
  std::string error;
  // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
  ASSERT_TRUE(screenshot(*world_, shotDir() / shot, &error)) << error;
}

TEST_F(SkinnedGl, ARaisedArmIsDrawnWhereItsBonesTakeIt) { checkRaisedArm("skinned_arm_up.png"); }

class SkinnedGles : public SkinnedGl {
 protected:
  void SetUp() override {
    // Set ahead of GlTest::SetUp(), so that the base set-up already finds it.
    gles_ = true;
    GlTest::SetUp();
  }
};

TEST_F(SkinnedGles, SkinningShadersCompileAsGles300AndDraw) {
  checkRaisedArm("skinned_arm_up_gles.png");
  // Without this the picture could come from the desktop dialect and say nothing about the GLES
  // shaders.
  EXPECT_EQ(renderer_->backend().dialect(), gl::GlslDialect::Es300);
}

TEST_F(SkinnedGl, APersonCastsTheSunsShadowOnTheGroundUnlessToldNot) {
  Camera* cam = flatCamera({3.0f, 4.0f, 0.7f}, {0, 0, 0.7f}, 50);
  Object* sun = world_->createObject("Sun");
  sun->setEulerAngles({60, 0, 0});  // 60 degrees down, towards +z
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  l->shadows = true;
  ground();
  const auto body = humanoidBody(BodyShape{});
  auto* r = world_->createObject("P")->addComponent<SkinnedMeshRenderer>();
  applyLook(*r, *body, PersonLookData{});
  // The chest (1.2 m up) throws its shadow 1.2 / tan(60) = 0.69 m towards +z.
  auto brightness = [&](const Vec3& at) {
    frame();
    std::vector<uint8_t> px;
    Resolution size;
    EXPECT_TRUE(renderer_->readWindow(px, size));
    const Vec3 sp = cam->worldToScreenPoint(at, size.width, size.height);
    const Vec3 c = meanColour(px, size.width, int(sp.x) - 2, int(sp.y) - 2, int(sp.x) + 3, int(sp.y) + 3);
    return c.r + c.g + c.b;
  };
  // Both points lie on the ground at the same z, 1.2 m apart in x, so the body's shadow is the
  // main difference between them.
  const Vec3 shade(0, 0, 0.69f), open(-1.2f, 0, 0.69f);
  const float in_shade = brightness(shade), in_sun = brightness(open);
  // Compared with the open ground instead of a fixed number, so the check holds if the light or
  // the ground colour is tuned.
  EXPECT_LT(in_shade, in_sun * 0.75f) << "the body's shadow darkens the ground";
  r->cast_shadows = false;
  EXPECT_GT(brightness(shade), in_sun * 0.9f) << "no shadow when it casts none";
}

TEST_F(SkinnedGl, FortyPeopleInOneViewAreAHandfulOfDrawCalls) {
  gameWorld();
  addSunAndSky(*world_, false);
  ground();
  addCamera(*world_, {0.0f, 6.0f, 16.0f}, {0, 0.5f, 0}, 50);
  const LooksCatalogue& looks = personLooks(*world_);
  for (int i = 0; i < 40; ++i) {
    Object* p = buildSkinnedPerson(*world_, looks.crowdLook(uint32_t(i)));
    // Integer division gives 5 rows of 8: person 13 is column 5 of row 1, at x = 2.1 and z = -2.2.
    p->setPosition({float(i % 8) * 1.4f - 4.9f, 0, float(i / 8) * 1.8f - 4.0f});
    p->setEulerAngles({0, float(i) * 37.0f, 0});
  }
  frame();
  frame();
  const FrameStats& st = renderer_->stats();
  EXPECT_EQ(st.skinned, 40);
  // The bound depends on the number of bodies and not on the number of people: 3 bodies allow 6
  // batches and 9 draw calls for all 40.
  EXPECT_LE(st.skinned_batches, int(2 * looks.crowd.bodies.size()));
  EXPECT_LE(st.draw_calls, 3 + int(2 * looks.crowd.bodies.size())) << "ground twice, the sky, then one call per body and pass";
  std::string error;
  ASSERT_TRUE(screenshot(*world_, shotDir() / "skinned_crowd.png", &error)) << error;
}

}  // namespace
}  // namespace engine::testing

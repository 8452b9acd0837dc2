// Drawing tests: run under Xvfb (`xvfb-run -a`), skipped without a display.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/content/library.h"
#include "engine/render/content/people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/particle_system.h"
#include "engine/render/environment.h"
#include "engine/render/gl/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "gl_fixture.h"
#include "test_scene.h"

namespace engine::testing {
namespace {

class Render : public GlTest {};

TEST_F(Render, StreetScreenshotsAreNotBlankAndNightIsDarker) {
  double mean[2] = {0, 0};
  for (bool night : {false, true}) {
    // Each variant starts in an empty world, and the one from SetUp is dropped too. renderer_
    // still points at the replaced world's renderer until the next line sets it, so nothing may
    // use it in between.
    world_ = std::make_unique<World>();
    renderer_ = &installRenderer(*world_, *platform_);
    buildStreet(*world_, night);
    addCamera(*world_, {-1.5f, 3.2f, -18.0f}, {1.0f, 2.0f, 10.0f});
    frame();
    const auto file = shotDir() / (night ? "test_street_night.png" : "test_street_day.png");
    std::string error;
    ASSERT_TRUE(screenshot(*world_, file, &error)) << error;
    const ImageStats s = analysePng(file);
    EXPECT_EQ(s.width, width_);
    EXPECT_EQ(s.height, height_);
    // A blank frame has one colour, so a share of 1, no deviation and one distinct colour; each of
    // the three limits rejects it alone.
    EXPECT_LT(s.dominant_share, 0.5) << file;
    EXPECT_GT(s.luminance_stddev, 12.0) << file;
    EXPECT_GT(s.distinct_colours, 60) << file;
    mean[night] = s.mean_luminance;
    EXPECT_GT(renderer_->stats().draw_calls, 3);
    EXPECT_LE(renderer_->stats().draw_calls, 150);
    EXPECT_GT(renderer_->stats().shadow_casters, 20);
  }
  // Lit windows and street lamps keep the night street readable, but darker.
  EXPECT_LT(mean[1], mean[0] * 0.75) << "the night variant should be clearly darker";
}

// Both cameras clear to a plain colour and there is nothing else to draw, so the clears alone show
// which camera drew where. The back one fills the window first, then the front one covers its
// part.
TEST_F(Render, CamerasDrawInDepthOrderIntoTheirViewports) {
  Object* a = world_->createObject("Back");
  auto* ca = a->addComponent<Camera>();
  ca->clear = CameraClear::Color;
  ca->background = {1, 0, 0, 1};
  ca->depth = 0;
  Object* b = world_->createObject("Front");
  auto* cb = b->addComponent<Camera>();
  cb->clear = CameraClear::Color;
  cb->background = {0, 1, 0, 1};
  cb->viewport = {0.5f, 0, 0.5f, 1};
  cb->depth = 1;
  frame();
  std::vector<uint8_t> px;
  Resolution size;
  ASSERT_TRUE(renderer_->readWindow(px, size));
  // Ten pixels are left out at the window edges and at the seam. At 480 wide, left averages
  // columns 10 to 229 and right 250 to 469.
  const Vec3 left = meanColour(px, size.width, 10, 10, size.width / 2 - 10, size.height - 10);
  const Vec3 right = meanColour(px, size.width, size.width / 2 + 10, 10, size.width - 10, size.height - 10);
  EXPECT_GT(left.r, 240);
  EXPECT_LT(left.g, 15);
  EXPECT_GT(right.g, 240);
  EXPECT_LT(right.r, 15);
  // Disabling the front camera leaves the back one everywhere.
  cb->setEnabled(false);
  frame();
  ASSERT_TRUE(renderer_->readWindow(px, size));
  EXPECT_GT(meanColour(px, size.width, size.width / 2 + 10, 10, size.width - 10, size.height - 10).r, 240);
}

TEST_F(Render, MaterialColourAndMirrorFreeView) {
  // A red box left of a blue box, seen from a camera looking along +z: red
  // must appear on the left of the image (+x is to the right).
  Object* cam = addCamera(*world_, {0, 0, -6}, {0, 0, 0}, 50);
  cam->getComponent<Camera>()->clear = CameraClear::Color;
  cam->getComponent<Camera>()->background = {0, 0, 0, 1};
  Object* sun = world_->createObject("Sun");
  sun->setEulerAngles({30, 20, 0});
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  for (float x : {-1.5f, 1.5f}) {
    Object* o = world_->createObject("Box");
    o->setPosition({x, 0, 0});
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh("box");
    r->color = x < 0 ? Color{1, 0, 0} : Color{0, 0, 1};
  }
  frame();
  std::vector<uint8_t> px;
  Resolution size;
  ASSERT_TRUE(renderer_->readWindow(px, size));
  const int cy = size.height / 2;
  // At 480 by 270 these are columns 150 to 179 and 300 to 329, in the twenty rows around the
  // middle. If the projection mirrored x, the two patches would swap colours and both checks below
  // would fail.
  const Vec3 left = meanColour(px, size.width, size.width / 2 - 90, cy - 10, size.width / 2 - 60, cy + 10);
  const Vec3 right = meanColour(px, size.width, size.width / 2 + 60, cy - 10, size.width / 2 + 90, cy + 10);
  // Compares two channels of one patch instead of a fixed brightness, so the result doesn't hang
  // on how strongly the sun lights the visible face.
  EXPECT_GT(left.r, left.b + 60) << "red box on the left";
  EXPECT_GT(right.b, right.r + 60) << "blue box on the right";
}

TEST_F(Render, EachSubmeshDrawsWithItsOwnMaterial) {
  // One mesh of two boxes, left and right, as two submeshes: red and blue.
  const MeshPtr box = ContentLibrary::instance().mesh("box");
  auto twin = std::make_shared<Mesh>();
  for (float x : {-1.5f, 1.5f}) {
    // Taken before the copy is appended. The box's indices count from 0, so the second copy has to
    // add the vertices already there: for a 24-vertex box its index 0 becomes 24.
    const uint32_t base = uint32_t(twin->vertices.size());
    // Must run before this copy's indices are appended, as the current length of the list is where
    // the submesh begins.
    twin->submeshes.push_back({uint32_t(twin->indices.size()), uint32_t(box->indices.size())});
    for (Vertex v : box->vertices) {
      v.position.x += x;
      twin->vertices.push_back(v);
    }
    for (uint32_t i : box->indices) twin->indices.push_back(base + i);
  }
  twin->computeBounds();
  twin->id = Mesh::nextId();
  Object* cam = addCamera(*world_, {0, 0.5f, -6}, {0, 0.5f, 0}, 50);
  cam->getComponent<Camera>()->clear = CameraClear::Color;
  cam->getComponent<Camera>()->background = {0, 0, 0, 1};
  Object* sun = world_->createObject("Sun");
  sun->setEulerAngles({30, 20, 0});
  sun->addComponent<Light>()->kind = LightKind::Directional;
  auto* r = world_->createObject("Twin")->addComponent<MeshRenderer>();
  r->setMesh(twin);
  Material red, blue;
  red.color = {1, 0, 0};
  blue.color = {0, 0, 1};
  r->materials = {red, blue};
  frame();
  // Both parts belong to one renderer and one mesh, but two index ranges with a material each
  // can't share a draw.
  EXPECT_EQ(renderer_->stats().batches, 2) << "one batch per submesh";
  std::vector<uint8_t> px;
  Resolution size;
  ASSERT_TRUE(renderer_->readWindow(px, size));
  const int cy = size.height / 2;
  const Vec3 left = meanColour(px, size.width, size.width / 2 - 90, cy - 10, size.width / 2 - 60, cy + 10);
  const Vec3 right = meanColour(px, size.width, size.width / 2 + 60, cy - 10, size.width / 2 + 90, cy + 10);
  EXPECT_GT(left.r, left.b + 60) << "red submesh on the left";
  EXPECT_GT(right.b, right.r + 60) << "blue submesh on the right";
}

// recreateContext() reaches Renderer::contextLost() through the handler set in the fixture's
// SetUp, which drops the GPU meshes; the next frame() then has to set GL up again and upload the
// same meshes from the unchanged world.
TEST_F(Render, LostContextIsRebuilt) {
  buildLineUp(*world_, false);
  addCamera(*world_, {0, 5, 12}, {0, 0.8f, -3});
  frame();
  std::vector<uint8_t> before, after;
  Resolution size;
  ASSERT_TRUE(renderer_->readWindow(before, size));
  const size_t meshes = renderer_->backend().gpuMeshCount();
  // Without this lower limit the later comparison could succeed as 0 equals 0.
  EXPECT_GT(meshes, 5u);
  ASSERT_TRUE(platform_->recreateContext());
  EXPECT_FALSE(renderer_->glReady());
  EXPECT_EQ(renderer_->backend().gpuMeshCount(), 0u);
  frame();
  ASSERT_TRUE(renderer_->glReady());
  EXPECT_EQ(renderer_->backend().gpuMeshCount(), meshes);
  ASSERT_TRUE(renderer_->readWindow(after, size));
  const ImageStats a = analyseRgba(before, size.width, size.height);
  const ImageStats b = analyseRgba(after, size.width, size.height);
  // Two blank frames would agree in brightness, so the rebuilt one must also show a varied
  // picture.
  EXPECT_LT(b.dominant_share, 0.6);
  EXPECT_NEAR(a.mean_luminance, b.mean_luminance, 1.0);
}

TEST_F(Render, OverlaysDrawAfterTheSceneAtWindowSize) {
  addCamera(*world_, {0, 2, -10}, {0, 0, 0});
  OverlayTarget seen;
  int calls = 0;
  // The callback writes to seen and calls by reference. Both are locals of this test, so no frame
  // may be drawn after it returns; the fixture's TearDown draws none.
  renderer_->addOverlay([&](const OverlayTarget& t) {
    seen = t;
    ++calls;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 40, 30);  // bottom left corner in GL terms
    glClearColor(0, 0, 1, 1);
    // glClear obeys the scissor box, so only the 40 by 30 corner turns blue and the scene around
    // it stays.
    glClear(GL_COLOR_BUFFER_BIT);
  });
  // A lower resolution for the 3D view: the overlay still gets the window.
  platform_->applyResolution({240, 135}, false);
  frame();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.width, width_);
  EXPECT_EQ(seen.height, height_);
  EXPECT_EQ(renderer_->stats().scene_size, (Resolution{240, 135}));
  std::vector<uint8_t> px;
  Resolution size;
  ASSERT_TRUE(renderer_->readWindow(px, size));
  EXPECT_EQ(size, (Resolution{width_, height_}));
  // readWindow() gives the top row first, so the GL corner at the bottom left is rows 240 to 269
  // of 270. The sample keeps two pixels inside: columns 2 to 37, rows 242 to 267.
  const Vec3 corner = meanColour(px, size.width, 2, size.height - 28, 38, size.height - 2);
  EXPECT_GT(corner.b, 240);
  EXPECT_LT(corner.r, 10);
  const Vec3 sky = meanColour(px, size.width, 200, 5, 260, 20);
  EXPECT_GT(sky.b, 100) << "the scene is still under the overlay";
}

TEST_F(Render, DebugLinesAreDrawnForOneFrame) {
  Object* cam = addCamera(*world_, {0, 0, -5}, {0, 0, 0});
  cam->getComponent<Camera>()->clear = CameraClear::Color;
  cam->getComponent<Camera>()->background = {0, 0, 0, 1};
  // About a hundred lines, 0.01 apart, make a nearly solid yellow band. A single thin line would
  // hardly move the mean of the 10 by 10 pixel sample below.
  for (float y = -0.5f; y <= 0.5f; y += 0.01f) renderer_->debugLine({-1, y, 0}, {1, y, 0}, {1, 1, 0, 1});
  frame();
  std::vector<uint8_t> px;
  Resolution size;
  ASSERT_TRUE(renderer_->readWindow(px, size));
  const Vec3 mid = meanColour(px, size.width, size.width / 2 - 5, size.height / 2 - 5, size.width / 2 + 5,
                              size.height / 2 + 5);
  EXPECT_GT(mid.r, 150);
  EXPECT_EQ(renderer_->debugLineCount(), 0u) << "lines last one frame";
}

class RenderGles : public GlTest {
 protected:
  void SetUp() override {
    // Must be set before GlTest::SetUp(), which copies it into the platform options and creates
    // the context.
    gles_ = true;
    GlTest::SetUp();
  }
};

TEST_F(RenderGles, ShadersCompileAsGles300AndDraw) {
  buildStreet(*world_, false);
  addCamera(*world_, {-1.5f, 3.2f, -18.0f}, {1.0f, 2.0f, 10.0f});
  frame();
  ASSERT_TRUE(renderer_->glReady()) << renderer_->backend().lastError();
  EXPECT_EQ(renderer_->backend().dialect(), gl::GlslDialect::Es300);
  const auto file = shotDir() / "test_street_gles.png";
  std::string error;
  ASSERT_TRUE(screenshot(*world_, file, &error)) << error;
  EXPECT_LT(analysePng(file).dominant_share, 0.5);
}

// Uses plain TEST and a renderer with use_gl off, so it runs without a display, where the GlTest
// cases are skipped.
TEST(RenderHeadless, ScreenshotFailsWithAReason) {
  World world;
  Renderer& r = world.addSystem<Renderer>(RendererOptions{.use_gl = false, .view_size = {}});
  std::string error;
  EXPECT_FALSE(r.screenshot(world, "never.png", &error));
  EXPECT_NE(error.find("headless"), std::string::npos);
  // The path is relative to the working directory, so a never.png left there by anything else also
  // fails this check.
  EXPECT_FALSE(std::filesystem::exists("never.png"));
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Full-size views of the content for judging the look (also not blank).
class Look : public GlTest {
 protected:
  void SetUp() override {
    // The size has to be set before GlTest::SetUp(), which creates the window from it.
    width_ = 1344;
    height_ = 756;
    GlTest::SetUp();
  }
  void shoot(const char* name) {
    frame();
    const auto file = shotDir() / name;
    std::string error;
    // A failed ASSERT leaves only shoot(); the calling test carries on with its next line. Callers
    // that need the image must check for failure themselves.
    ASSERT_TRUE(screenshot(*world_, file, &error)) << error;
    EXPECT_LT(analysePng(file).dominant_share, 0.6) << file;
  }
};

TEST_F(Look, StreetDayAndNight) {
  buildStreet(*world_, false);
  addCamera(*world_, {-6.0f, 1.9f, -12.0f}, {-1.0f, 0.9f, 0.0f}, 50);
  shoot("look_street_day.png");
  world_ = std::make_unique<World>();
  renderer_ = &installRenderer(*world_, *platform_);
  buildStreet(*world_, true);
  addCamera(*world_, {-6.0f, 1.9f, -12.0f}, {-1.0f, 0.9f, 0.0f}, 50);
  shoot("look_street_night.png");
}

TEST_F(Look, EachPlayerVehicleInItsOwnViewport) {
  addSunAndSky(*world_, false);
  Object* floor = world_->createObject("Floor");
  floor->setLocalScale({2000, 1, 2000});
  floor->addComponent<MeshRenderer>()->setMesh("plane");
  floor->getComponent<MeshRenderer>()->setTexture("showroom_floor");
  floor->getComponent<MeshRenderer>()->texture_scale = 6;
  const auto& vehicles = playerVehicles();
  for (size_t i = 0; i < vehicles.size(); ++i) {
    const Vec3 at(float(i) * 60.0f, 0, 0);
    Object* v = buildVehicle(*world_, vehicles[i]);
    v->setPosition(at);
    v->setEulerAngles({0, -35, 0});
    Object* cam = world_->createObject("Cam");
    // The offset below has a length of about 1.02 d, so d is close to the real camera distance:
    // about 10.7 for 10.5. A motorbike is seen from nearer, so it appears larger in its cell.
    const float d = vehicles[i].kind == VehicleKind::Motorbike ? 5.5f : 10.5f;
    cam->setPosition(at + Vec3(d * 0.55f, d * 0.32f, d * 0.8f));
    cam->lookAt(at + Vec3(0, 0.6f, 0));
    auto* c = cam->addComponent<Camera>();
    c->field_of_view = 45;
    // Five columns and two rows. Vehicle 7 gets x 0.4 and y 0. The grid holds ten: index 10 would
    // fall on the cell of index 5.
    c->viewport = {float(i % 5) / 5.0f, i < 5 ? 0.5f : 0.0f, 0.2f, 0.5f};
  }
  shoot("look_vehicles.png");
}

TEST_F(Look, HelicopterCrowdAndEffects) {
  addSunAndSky(*world_, true);
  Object* floor = world_->createObject("Floor");
  floor->setLocalScale({400, 1, 400});
  floor->addComponent<MeshRenderer>()->setMesh("plane");
  floor->getComponent<MeshRenderer>()->setTexture("asphalt");
  floor->getComponent<MeshRenderer>()->texture_scale = 8;
  Object* heli = buildVehicle(*world_, *findVehicle("helicopter"));
  heli->setPosition({-6, 4, 10});
  heli->setEulerAngles({0, 60, 0});
  for (int i = 0; i < 8; ++i) {
    Object* p = buildPerson(*world_, personLookFor(uint32_t(i + 20)));
    p->setPosition({float(i) * 0.9f - 1.0f, 0, 2.0f + float(i % 3) * 0.7f});
    p->setEulerAngles({0, 180.0f + float(i) * 15.0f, 0});
  }
  struct Fx {
    ParticleEffect effect;
    Vec3 at;
    float age;  // s simulated before the shot
  };
  for (const Fx& fx : {Fx{ParticleEffect::Explosion, {6, 1, 12}, 0.25f}, Fx{ParticleEffect::Smoke, {3, 0.5f, 14}, 3.0f},
                       Fx{ParticleEffect::Sparks, {2, 0.3f, 5}, 0.1f}, Fx{ParticleEffect::MuzzleFlash, {-1.5f, 1.3f, 2}, 0.01f},
                       Fx{ParticleEffect::Flare, {0.5f, 0.2f, 7}, 0.0f}}) {
    Object* o = world_->createObject("Fx");
    o->setPosition(fx.at);
    o->setEulerAngles({0, -90, 0});
    auto* ps = o->addComponent<ParticleSystem>();
    ps->effect = fx.effect;
    if (fx.effect == ParticleEffect::Flare) {
      ps->color = {1.0f, 0.2f, 0.1f};
      ps->size = 1.2f;
      ps->brightness = 1.5f;
    }
    ps->play();
    // Ages only this effect, in steps of 1/60 s, so the rest of the world stays at its start.
    // Smoke takes about 180 steps; the muzzle flash, at 0.01 s, still gets one whole step; the
    // flare, at 0, gets none before the shot's own frame.
    for (float t = 0; t < fx.age; t += 1.0f / 60) ps->simulate(1.0f / 60);
  }
  addCamera(*world_, {0, 2.2f, -5}, {0, 1.6f, 8}, 55);
  shoot("look_effects_night.png");
}

TEST_F(Look, VehicleLineUp) {
  buildLineUp(*world_, false);
  addCamera(*world_, {0, 6.5f, 13}, {0, 0.6f, -3.5f}, 45);
  shoot("look_lineup.png");
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Stands in for the interface layer: a system after the renderer that draws
// on the window framebuffer in its own render().
class CornerPainter : public System {
 public:
  explicit CornerPainter(Renderer& r) : renderer_(r) {}
  void render(World&) override {
    const OverlayTarget t = renderer_.overlayTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(t.width - 40, t.height - 30, 40, 30);  // top right corner
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Needed by what follows: left on, the scissor box would limit the test's green clear of the
    // whole window to this corner.
    glDisable(GL_SCISSOR_TEST);
  }
  Renderer& renderer_;
};

TEST_F(Render, ScreenshotShowsWhatLaterSystemsDrew) {
  addCamera(*world_, {0, 2, -10}, {0, 0, 0});
  world_->addSystem<CornerPainter>(*renderer_);
  frame();
  // Whatever happens to the window after the frame (a swap leaves it
  // undefined), the screenshot is the finished frame.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Paints over the window itself. A screenshot read back from there now would be green
  // everywhere, which the corner check and the sky.g limit below both reject.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const auto file = shotDir() / "test_interface_corner.png";
  std::string error;
  ASSERT_TRUE(screenshot(*world_, file, &error)) << error;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(loadPng(file, px, w, h));
  ASSERT_EQ(w, width_);
  ASSERT_EQ(h, height_);
  // The painted box is the rightmost 40 columns and, counted from the top, rows 0 to 29; the
  // sample stays four pixels inside it.
  const Vec3 corner = meanColour(px, w, w - 36, 4, w - 4, 26);
  EXPECT_GT(corner.r, 240);
  EXPECT_GT(corner.b, 240);
  EXPECT_LT(corner.g, 10);
  const Vec3 sky = meanColour(px, w, 100, 5, 160, 20);
  EXPECT_GT(sky.b, 100) << "the 3D view under it";
  EXPECT_LT(sky.g, 250);
}

}  // namespace
}  // namespace engine::testing

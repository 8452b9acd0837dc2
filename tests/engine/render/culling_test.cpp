// Culling and visibility on the CPU: headless, no GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

class Culling : public ::testing::Test {
 protected:
  Camera* camera(const char* name, Vec3 pos, Vec3 target) {
    Object* o = world.createObject(name);
    o->setPosition(pos);
    o->lookAt(target);
    auto* c = o->addComponent<Camera>();
    c->field_of_view = 60;
    c->near_clip = 0.3f;
    c->far_clip = 100;
    return c;
  }
  MeshRenderer* box(Vec3 pos, float size = 1.0f) {
    Object* o = world.createObject("Box");
    o->setPosition(pos);
    o->setLocalScale(Vec3(size));
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh("box");
    return r;
  }
  World world;
};

TEST_F(Culling, FrustumKeepsWhatACameraSees) {
  Camera* cam = camera("Cam", {0, 0, 0}, {0, 0, 1});  // looks along +z
  const Frustum f = Frustum::fromMatrix(cam->viewProjection(16.0f / 9.0f));
  struct Case {
    Vec3 center;
    float radius;
    bool inside;
  };
  for (const Case c : {Case{{0, 0, 10}, 0.5f, true},     // straight ahead
                       Case{{0, 0, -10}, 0.5f, false},   // behind
                       Case{{0, 0, 150}, 0.5f, false},   // past the far clip
                       Case{{0, 0, 99.8f}, 0.5f, true},  // touching the far clip
                       Case{{30, 0, 10}, 0.5f, false},   // far to the right
                       Case{{10.8f, 0, 10}, 1.0f, true}, // straddling the right edge (x = 10.26 at z = 10)
                       Case{{11.8f, 0, 10}, 1.0f, false},
                       Case{{0, 7, 10}, 0.5f, false},    // above the top edge
                       Case{{0, 0, 0.1f}, 0.1f, false},  // before the near clip
                       Case{{0, 0, 0.1f}, 0.5f, true}}) {
    EXPECT_EQ(f.intersectsSphere(c.center, c.radius), c.inside)
        << c.center.x << "," << c.center.y << "," << c.center.z << " r " << c.radius;
  }
}

TEST_F(Culling, VisibleToAnyEnabledCamera) {
  MeshRenderer* ahead = box({0, 0, 10});
  MeshRenderer* behind = box({0, 0, -10});
  EXPECT_FALSE(ahead->isVisible()) << "no camera, nothing seen";
  Camera* front = camera("Front", {0, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(ahead->isVisible());
  EXPECT_FALSE(behind->isVisible());
  Camera* back = camera("Back", {0, 0, 0}, {0, 0, -1});
  EXPECT_TRUE(behind->isVisible()) << "any camera will do";
  back->setEnabled(false);
  EXPECT_FALSE(behind->isVisible()) << "disabled cameras do not count";
  back->setEnabled(true);
  back->object().setActive(false);
  EXPECT_FALSE(behind->isVisible()) << "nor cameras of inactive objects";
  // Moving the renderer (or its parent) is seen at once.
  behind->object().setPosition({0, 0, 10});
  EXPECT_TRUE(behind->isVisible());
  Object* parent = world.createObject("Parent");
  ahead->object().setParent(parent, false);
  parent->setPosition({0, 0, -30});
  EXPECT_FALSE(ahead->isVisible());
  // An inactive renderer is never seen; culling masks skip layers.
  behind->object().setActive(false);
  EXPECT_FALSE(behind->isVisible());
  behind->object().setActive(true);
  behind->object().setLayer(5);
  front->culling_mask = ~(1 << 5);
  EXPECT_FALSE(behind->isVisible());
  front->culling_mask = -1;
  EXPECT_TRUE(behind->isVisible());
}

TEST_F(Culling, BigObjectsAreSeenByTheirBounds) {
  camera("Cam", {0, 2, 0}, {0, 2, 1});
  // Its centre is behind the camera; its far end is in view.
  MeshRenderer* wall = box({0, 0, -10}, 1.0f);
  wall->object().setLocalScale({4, 4, 40});
  EXPECT_TRUE(wall->isVisible());
}

TEST_F(Culling, SeenMeansInsideTheFrustumOfAnActiveCamera) {
  // Camera at the origin looking along +z, 60 degrees, clips 0.3 and 100 m.
  camera("Cam", {0, 0, 0}, {0, 0, 1});
  struct Case {
    const char* what;
    Vec3 pos;
    float size;
    bool seen;
  };
  for (const Case c : {Case{"in front", {0, 0, 10}, 1, true},
                       Case{"in front, off centre", {8, -3, 30}, 1, true},
                       Case{"behind", {0, 0, -10}, 1, false},
                       Case{"behind, just", {0, 0, -0.6f}, 1, false},
                       Case{"beyond the far plane", {0, 0, 101}, 1, false},
                       Case{"reaching over the far plane", {0, 0, 100.3f}, 1, true},
                       Case{"beyond the far plane, at the side", {30, 0, 120}, 4, false},
                       Case{"above the view", {0, 12, 10}, 1, false}}) {
    MeshRenderer* r = box(c.pos, c.size);
    EXPECT_EQ(r->isVisible(), c.seen) << c.what;
    r->object().setActive(false);
    EXPECT_FALSE(r->isVisible()) << c.what << ", inactive";
  }
}

TEST_F(Culling, LongThinThingsAreSeenByTheirBoxNotTheirSphere) {
  camera("Cam", {0, 0, 0}, {0, 0, 1});
  // A 40 m pole lying along the right edge of the view, 3 m outside it: its
  // bounding sphere (20 m) reaches into the view, its box does not.
  const float half = std::atan(std::tan(glm::radians(30.0f)) * 1344.0f / 756.0f);
  const Vec3 edge{std::sin(half), 0, std::cos(half)}, outward{std::cos(half), 0, -std::sin(half)};
  MeshRenderer* pole = box({0, 0, 0}, 1.0f);
  pole->object().setLocalScale({0.2f, 0.2f, 40});
  pole->object().setPosition(edge * 40.0f + outward * 3.0f);
  pole->object().setEulerAngles({0, glm::degrees(half), 0});
  EXPECT_FALSE(pole->isVisible());
  // Moved 3.5 m inwards, it is seen.
  pole->object().setPosition(edge * 40.0f - outward * 0.5f);
  EXPECT_TRUE(pole->isVisible());
  // Turned across the edge where it was, it is seen.
  pole->object().setPosition(edge * 40.0f + outward * 3.0f);
  pole->object().setEulerAngles({0, glm::degrees(half) + 90.0f, 0});
  EXPECT_TRUE(pole->isVisible());
}

TEST_F(Culling, SeenIsTheSameWithOrWithoutARendererAndIsAlwaysDrawn) {
  camera("Cam", {0, 0, 0}, {0, 0, 1});
  std::vector<MeshRenderer*> boxes;
  for (int x = -12; x <= 12; ++x)
    for (int z = -2; z <= 24; z += 2) boxes.push_back(box({float(x) * 3, 0.5f * float(x % 3), float(z) * 5}));
  // Without a renderer the cameras draw into a 1344 x 756 picture.
  std::vector<bool> before;
  for (MeshRenderer* b : boxes) before.push_back(b->isVisible());
  // A headless renderer at the same size agrees, and draws all of those.
  ViewSize size{{1344, 756}, {0, 0}};
  Renderer& renderer = world.addSystem<Renderer>(
      RendererOptions{.use_gl = false, .view_size = [&size] { return size; }});
  auto drawnIncludesSeen = [&](const std::vector<bool>& seen) {
    renderer.prepareFrame(world);
    const PreparedView& v = renderer.preparedView(0);
    std::vector<bool> out(boxes.size(), false);
    for (const DrawBatch& b : v.batches)
      for (uint32_t i = 0; i < b.count; ++i)
        for (size_t k = 0; k < boxes.size(); ++k)
          if (Vec3(v.instances[b.first + i].model[3]) == boxes[k]->object().position()) out[k] = true;
    for (size_t k = 0; k < boxes.size(); ++k)
      if (seen[k] && !out[k]) return false;
    return true;
  };
  std::vector<bool> now;
  for (MeshRenderer* b : boxes) now.push_back(b->isVisible());
  EXPECT_EQ(now, before);
  EXPECT_TRUE(drawnIncludesSeen(now));
  const size_t seen_wide = size_t(std::count(now.begin(), now.end(), true));
  EXPECT_GT(seen_wide, 20u);
  EXPECT_LT(seen_wide, boxes.size() - 20);
  // A portrait picture sees less to the sides; the rule follows at once.
  size = ViewSize{{756, 1344}, {0, 0}};
  now.clear();
  for (MeshRenderer* b : boxes) now.push_back(b->isVisible());
  EXPECT_LT(size_t(std::count(now.begin(), now.end(), true)), seen_wide);
  EXPECT_TRUE(drawnIncludesSeen(now));
}

TEST_F(Culling, CameraScreenMappingKeepsRightOnTheRight) {
  Camera* cam = camera("Cam", {0, 0, 0}, {0, 0, 1});
  const int w = 1344, h = 756;
  const Vec3 right = cam->worldToScreenPoint({2, 0, 10}, w, h);
  const Vec3 up = cam->worldToScreenPoint({0, 2, 10}, w, h);
  EXPECT_GT(right.x, w / 2.0f) << "+x appears right of the centre";
  EXPECT_LT(up.y, h / 2.0f) << "+y appears above (screen y grows down)";
  EXPECT_NEAR(right.z, 10.0f, 1e-3f);
  EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}, w, h).z, 0.0f);
  // A ray through a point's screen position passes through the point.
  for (Vec3 p : {Vec3(2, 1, 10), Vec3(-5, -2, 30), Vec3(0, 0, 50)}) {
    const Vec3 s = cam->worldToScreenPoint(p, w, h);
    const Ray r = cam->screenPointToRay({s.x, s.y}, w, h);
    const Vec3 closest = r.origin + r.direction * glm::dot(p - r.origin, r.direction);
    EXPECT_LT(glm::distance(closest, p), 0.02f);
  }
}

TEST_F(Culling, CameraListKeepsEnablingOrderAndFindsTheMainCamera) {
  Camera* a = camera("A", {0, 0, 0}, {0, 0, 1});
  Camera* b = camera("B", {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(Camera::all(world), (std::vector<Camera*>{a, b}));
  EXPECT_EQ(Camera::main(world), a);
  b->object().setTag("MainCamera");
  EXPECT_EQ(Camera::main(world), b);
  a->setEnabled(false);
  a->setEnabled(true);
  EXPECT_EQ(Camera::all(world), (std::vector<Camera*>{b, a}));
  World other;
  EXPECT_TRUE(Camera::all(other).empty()) << "cameras belong to their world";
}

}  // namespace
}  // namespace engine

// Frame preparation: grouping visible renderers into instanced batches.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/content/people.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Fills a world with renderers, lets the renderer prepare a frame without GL and inspects the
// lists it would draw from. A batch is a run of neighbouring entries in the view's instance array,
// given by its first index and count. Each test places its objects first and then prepares the
// frame, since the lists describe the world as it was at that moment. The fixture's camera sits at
// z = -40 and looks towards +z, which decides what is visible and what counts as far.
class Batching : public ::testing::Test {
 protected:
  void SetUp() override {
    Object* cam = world.createObject("Cam");
    cam->setPosition({0, 10, -40});
    cam->lookAt({0, 0, 0});
    // The range is wide enough that the culling test's box at x = 400, about 402 units away, is
    // dropped for being off to the side and not for its distance.
    cam->addComponent<Camera>()->far_clip = 500;
    renderer = &world.addSystem<Renderer>(RendererOptions{.use_gl = false, .view_size = {}});
  }
  MeshRenderer* add(const char* mesh, Vec3 pos, Color c = {1, 1, 1, 1}, const char* tex = nullptr) {
    Object* o = world.createObject("R");
    o->setPosition(pos);
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh(mesh);
    r->color = c;
    if (tex) r->setTexture(tex);
    return r;
  }
  // Prepares the frame anew on each call, so call it after the scene is complete. Index 0 is the
  // first camera in drawing order.
  const PreparedView& view() {
    renderer->prepareFrame(world);
    return renderer->preparedView(0);
  }
  World world;
  Renderer* renderer = nullptr;
};

TEST_F(Batching, SameMeshAndTextureShareABatchWhateverTheColour) {
  // Every box gets its own red value, i / 30, so the colours can later serve to tell the instances
  // apart.
  for (int i = 0; i < 30; ++i) add("box", {float(i % 6) * 2 - 5, 0, float(i / 6) * 2}, Color{i / 30.0f, 0.5f, 0.2f});
  for (int i = 0; i < 10; ++i) add("sphere", {float(i) - 5, 3, 0}, {1, 1, 1}, "grass");
  for (int i = 0; i < 4; ++i) add("sphere", {float(i) - 5, 5, 0}, {1, 1, 1}, "asphalt");
  const PreparedView& v = view();
  ASSERT_EQ(v.batches.size(), 3u);
  std::map<std::pair<std::string, std::string>, uint32_t> counts;
  for (const DrawBatch& b : v.batches)
    counts[{b.mesh->name, b.texture ? b.texture->name : ""}] = b.count;
  EXPECT_EQ((counts[{"box", ""}]), 30u);
  EXPECT_EQ((counts[{"sphere", "grass"}]), 10u);
  EXPECT_EQ((counts[{"sphere", "asphalt"}]), 4u);
  EXPECT_EQ(v.visible, 44u);
  EXPECT_EQ(v.instances.size(), 44u);
  // Instance data carries each renderer's own colour and pose.
  std::set<float> reds;
  // Thirty different reds in the box batch's range prove that no instance was repeated, lost or
  // given a neighbour's colour.
  for (const DrawBatch& b : v.batches)
    if (b.mesh->name == "box")
      for (uint32_t i = 0; i < b.count; ++i) reds.insert(v.instances[b.first + i].color.r);
  EXPECT_EQ(reds.size(), 30u);
}

TEST_F(Batching, CulledRenderersAreLeftOut) {
  add("box", {0, 0, 0});
  add("box", {0, 0, -80});  // behind the camera
  add("box", {400, 0, 0});  // far to the side
  const PreparedView& v = view();
  EXPECT_EQ(v.considered, 3u);
  EXPECT_EQ(v.visible, 1u);
  ASSERT_EQ(v.batches.size(), 1u);
  // Column 3 of the model matrix is the position. A z of 0 rules out the box behind the camera,
  // which is at -80.
  EXPECT_FLOAT_EQ(v.instances[0].model[3].z, 0.0f);
}

TEST_F(Batching, TransparentDrawsLastFarthestFirst) {
  add("box", {0, 0, 0});
  // The order of creation is neither the expected order nor its reverse, so only real sorting by
  // distance passes. Seen from z = -40, the box at 20 is farthest, then 5, then -10.
  for (float z : {-10.0f, 20.0f, 5.0f}) {
    MeshRenderer* r = add("box", {0, 2, z}, {1, 1, 1, 0.5f});
    r->transparent = true;
  }
  const PreparedView& v = view();
  // The transparent boxes use the same mesh as the opaque one but must not join its batch, because
  // they have to be drawn after it.
  ASSERT_EQ(v.batches.size(), 2u);
  EXPECT_FALSE(v.batches[0].transparent);
  ASSERT_TRUE(v.batches[1].transparent);
  ASSERT_EQ(v.batches[1].count, 3u);
  const InstanceData* t = &v.instances[v.batches[1].first];
  EXPECT_FLOAT_EQ(t[0].model[3].z, 20.0f);
  EXPECT_FLOAT_EQ(t[1].model[3].z, 5.0f);
  EXPECT_FLOAT_EQ(t[2].model[3].z, -10.0f);
  EXPECT_FLOAT_EQ(t[0].color.a, 0.5f);
}

TEST_F(Batching, ShadowCastersSkipTransparentAndNonCasters) {
  Object* sun = world.createObject("Sun");
  sun->setEulerAngles({50, 30, 0});
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  l->shadows = true;
  add("box", {0, 0, 0});
  add("box", {2, 0, 0})->cast_shadows = false;
  add("box", {4, 0, 0})->transparent = true;
  add("sphere", {-2, 0, 0}, {1, 1, 1}, "grass");
  add("sphere", {-4, 0, 0}, {1, 1, 1}, "road");
  renderer->prepareFrame(world);
  const PreparedView& casters = renderer->preparedShadowCasters(0);
  // Five objects minus the non-caster and the transparent one leave one box and two spheres. The
  // spheres differ only in texture, so they share a batch.
  EXPECT_EQ(casters.visible, 3u);
  EXPECT_EQ(casters.batches.size(), 2u) << "depth only: textures do not split batches";
  EXPECT_EQ(renderer->stats().shadow_casters, 3);
}

TEST_F(Batching, CrowdsAndTrafficDrawInAFewBatches) {
  const auto& vehicles = playerVehicles();
  for (int i = 0; i < 40; ++i) {
    Object* car = buildVehicle(world, vehicles[size_t(i) % 9]);  // the nine cars
    car->setPosition({float(i % 10) * 5 - 25, 0, float(i / 10) * 8});
  }
  for (int i = 0; i < 30; ++i) {
    Object* p = buildPerson(world, personLookFor(uint32_t(i)));
    p->setPosition({float(i % 10) * 2 - 10, 0, -5});
  }
  const PreparedView& v = view();
  // 9 bodies + 1 wheel mesh; 9 person part meshes.
  EXPECT_EQ(v.batches.size(), 19u);
  // Each car has a body and four wheels, so 40 cars give 200 renderers, and the people add 30 for
  // each part. Everything must be placed inside the camera's view for this to hold.
  EXPECT_EQ(v.visible, 40u * 5 + 30u * personPartNames().size());
  for (const DrawBatch& b : v.batches)
    if (b.mesh->name == "wheel") {
      // All cars share one wheel mesh: 40 cars times 4 wheels.
      EXPECT_EQ(b.count, 160u);
    }
}

TEST_F(Batching, CamerasAreDrawnInDepthOrder) {
  Object* o = world.createObject("Overlay Cam");
  auto* c = o->addComponent<Camera>();
  // This camera is created second but has the lower depth, so it has to come first in drawing
  // order.
  c->depth = -5;
  renderer->prepareFrame(world);
  EXPECT_EQ(renderer->stats().cameras, 2);
  EXPECT_EQ(renderer->preparedCamera(0), c);
}

}  // namespace
}  // namespace engine

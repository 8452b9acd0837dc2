// Static batching per sector, culling by distance and fog, light cards and
// the city atlas: what a whole city needs of the renderer, headless.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/content/city_atlas.h"
#include "engine/render/content/library.h"
#include "engine/render/content/mesh_builder.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/light_cards.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"

namespace engine {
namespace {

// Checks without GL what the renderer would draw of a city: how static meshes merge by sector,
// what fog and distance leave out, and which lights count. The camera looks along +z with a far
// plane at 3000 m, well beyond the culled boxes, so that plane is not what removes them. Tests
// place objects, call prepareFrame() and read its counters, or build a StaticBatch and inspect the
// merged vertices. The last tests need no fixture and look at the atlas pixels and the marks that
// paint leaves on vertices.
class CityRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = world.createObject("Cam");
    cam->setPosition({0, 2, -10});
    cam->lookAt({0, 2, 100});
    cam->addComponent<Camera>()->far_clip = 3000;
    // The world owns the renderer, so this pointer lasts as long as the world member beside it.
    renderer = &world.addSystem<Renderer>(RendererOptions{.use_gl = false, .view_size = {}});
  }
  MeshRenderer* add(const char* mesh, Vec3 pos, Color c = {1, 1, 1, 1}) {
    Object* o = world.createObject("R");
    o->setPosition(pos);
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh(mesh);
    r->color = c;
    return r;
  }
  Environment* fog(float density) {
    auto* e = world.createObject("Env")->addComponent<Environment>();
    e->day_look.fog_density = density;
    return e;
  }
  World world;
  Object* cam = nullptr;
  Renderer* renderer = nullptr;
};

TEST_F(CityRendering, MergedRenderersDrawOneBatchASectorWithTheirLookBakedIn) {
  // 3 x 2 boxes in sector (0, 0), 2 in sector (1, 0): red and blue.
  cam->setPosition({60, 2, -150});
  cam->lookAt({60, 2, 50});
  Object* root = world.createObject("Block");
  for (int i = 0; i < 6; ++i) {
    MeshRenderer* r = add("box", {10.0f + i * 5.0f, 0.5f, 50.0f}, i % 2 ? Color{0, 0, 1, 1} : Color{1, 0, 0, 1});
    r->object().setParent(root);
  }
  for (int i = 0; i < 2; ++i) add("box", {110.0f + i * 5.0f, 0.5f, 50.0f})->object().setParent(root);
  // Kept as a copy, so the second prepareFrame() cannot change the numbers it is compared with.
  const FrameStats before = renderer->prepareFrame(world);
  EXPECT_EQ(before.visible, 8);

  EXPECT_EQ(mergeStaticRenderers(world, *root, 100.0f), 8u);
  world.frame(1.0f / 60.0f);  // enabling and disabling take effect between phases
  const FrameStats& after = renderer->prepareFrame(world);
  EXPECT_EQ(after.visible, 2);  // two sectors
  EXPECT_EQ(after.view_batches, 2);
  // Merging changes the number of batches but not the geometry: 8 boxes of 12 triangles are 96
  // before and after.
  EXPECT_EQ(after.view_triangles, before.view_triangles);
  // The name carries the sector's x and z index. With sectors of 100 m, a box at x = 110 and z =
  // 50 belongs to Sector_1_0.
  Object* s0 = root->findDescendant("Sector_0_0");
  Object* s1 = root->findDescendant("Sector_1_0");
  ASSERT_TRUE(s0 && s1);
  const Mesh* m = s0->getComponent<MeshRenderer>()->meshData();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->triangleCount(), 6 * 12u);
  // Colours baked into the vertices; the merged renderer is white.
  int red = 0, blue = 0;
  for (const Vertex& v : m->vertices) {
    // Each comparison adds 0 or 1. A vertex that is neither pure red nor pure blue adds to neither
    // count, so the totals below would fall short.
    red += v.color[0] == 255 && v.color[2] == 0;
    blue += v.color[2] == 255 && v.color[0] == 0;
    EXPECT_EQ(v.color[3], 0);  // no further tint
  }
  EXPECT_EQ(red, 3 * 24);  // 6 faces, their 4 corners each once (welded)
  EXPECT_EQ(blue, 3 * 24);
  // World space: the bounds hold the boxes where they stood.
  EXPECT_NEAR(m->bounds.min.x, 9.5f, 1e-4f);
  // The last box stands at x = 35 and reaches half a metre further.
  EXPECT_NEAR(m->bounds.max.x, 35.5f, 1e-4f);
}

TEST_F(CityRendering, BakingKeepsWindingNormalsAndFaceUvUnderAnyPose) {
  const MeshPtr box = ContentLibrary::instance().mesh("box");
  struct Case {
    Mat4 pose;
    const char* what;
  };
  // The mirrored pose is the hard one: a negative scale reverses the order in which corners run,
  // so the triangles have to be turned back when baked or they would face inwards.
  const Case cases[] = {
      {glm::scale(glm::translate(Mat4(1.0f), {5, 0, 5}), {2, 3, 4}), "scaled"},
      {glm::scale(Mat4(1.0f), {-1, 1, 1}), "mirrored"},
      {glm::rotate(Mat4(1.0f), 0.7f, Vec3(0, 1, 0)), "turned"},
  };
  for (const Case& c : cases) {
    StaticBatch batch(100.0f);
    const int mat = batch.material({});
    // The last two numbers are the glow, left at full, and the metres covered by one repeat of the
    // texture.
    batch.add(*box, c.pose, mat, {1, 1, 1, 1}, 1.0f, 2.0f);
    World w;
    const auto sectors = batch.build(w, nullptr, "S");
    // The boxes left at the origin reach to both sides of x = 0, a sector border, and still give
    // one sector: a mesh goes into a sector whole and is not cut.
    ASSERT_EQ(sectors.size(), 1u) << c.what;
    const Mesh& m = *sectors[0]->getComponent<MeshRenderer>()->meshData();
    const Vec3 centre = m.bounds.center();
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const Vertex& a = m.vertices[m.indices[t]];
      const Vertex& b = m.vertices[m.indices[t + 1]];
      const Vertex& d = m.vertices[m.indices[t + 2]];
      // A box is convex, so an outward face points away from the centre. The cross product of two
      // edges follows the corner order, which tests the winding, while the stored normal is tested
      // on its own.
      const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      const Vec3 out = (a.position + b.position + d.position) / 3.0f - centre;
      EXPECT_GT(glm::dot(face, out), 0.0f) << c.what << ": triangle " << t / 3 << " faces inward";
      EXPECT_GT(glm::dot(a.normal, out), 0.0f) << c.what;
    }
    if (std::string(c.what) == "scaled") {
      // uv laid in metres: the 4 m deep side spans 2 repeats of 2 m.
      float lo = 1e9f, hi = -1e9f;
      // Only the face towards +x is measured. If no vertex matched, hi - lo would be hugely
      // negative and the check would fail.
      for (const Vertex& v : m.vertices)
        if (v.normal.x > 0.9f) lo = std::min(lo, v.uv.x), hi = std::max(hi, v.uv.x);
      EXPECT_NEAR(hi - lo, 2.0f, 1e-4f);
    }
  }
}

TEST_F(CityRendering, LampsAndTexturesAreBakedPerMesh) {
  MeshBuilder mb;
  mb.paint(Paint::lamp({1, 1, 1, 1}, 1.0f)).box({0, 0, 0}, {1, 1, 1});
  const Mesh lamp = mb.buildValue("lamp");
  StaticBatch batch(50.0f);
  const int mat = batch.material({.texture = TextureRef(city_atlas::kTextureName)});
  // The same mesh goes in twice under one material, and only glow and texture use differ, so both
  // have to be stored in the vertices for the two to share a batch.
  batch.add(lamp, glm::translate(Mat4(1.0f), {10, 0, 10}), mat, {1, 1, 1, 1}, 0.0f, 0.0f, false);  // headlights off
  batch.add(lamp, glm::translate(Mat4(1.0f), {12, 0, 10}), mat, {1, 1, 1, 1}, 1.0f);
  World w;
  const auto sectors = batch.build(w, nullptr, "S");
  ASSERT_EQ(sectors.size(), 1u);
  const Mesh& m = *sectors[0]->getComponent<MeshRenderer>()->meshData();
  int dark = 0, lit = 0;
  for (const Vertex& v : m.vertices) {
    // The lamps stand at x = 10 and 12, so 11 separates their vertices after the merge.
    if (v.position.x < 11) {
      dark += v.extra[0] == 0 && v.extra[1] == 0;  // no glow, no texture
    } else {
      lit += v.extra[0] == 255;
    }
  }
  // Each box has 6 faces with 4 corners each, so all 24 vertices must carry the mark.
  EXPECT_EQ(dark, 24);
  EXPECT_EQ(lit, 24);
  EXPECT_EQ(sectors[0]->getComponent<MeshRenderer>()->texture.name, city_atlas::kTextureName);
}

TEST_F(CityRendering, WhatTheFogHidesWholeOrItsOwnReachExcludesIsNotDrawn) {
  fog(0.01f);  // whole at 230 m
  struct Case {
    float z;
    float max_distance;
    bool drawn;
  };
  // A reach of 0 means no limit of its own. The camera stands at z = -10, so the box at 100 is
  // about 110 m away and past a reach of 80, while the one at 60 is about 70 m away and inside it.
  const Case cases[] = {{100, 0, true}, {220, 0, true}, {400, 0, false}, {100, 80, false}, {60, 80, true}};
  for (const Case& c : cases) {
    MeshRenderer* r = add("box", {0, 1, c.z});
    r->max_distance = c.max_distance;
    const FrameStats& s = renderer->prepareFrame(world);
    EXPECT_EQ(s.visible, c.drawn ? 1 : 0) << "z " << c.z << " reach " << c.max_distance;
    EXPECT_EQ(s.beyond_reach, c.drawn ? 0 : 1) << "z " << c.z;
    // Taken out of the scene, so that the next case counts only its own box.
    r->object().setActive(false);
  }
}

TEST_F(CityRendering, LightCardsGlowAndTheNearestLightTheStreet) {
  auto* lc = world.createObject("Lamps")->addComponent<LightCards>();
  for (int i = 0; i < 20; ++i) lc->cards.push_back({{4.0f, 5.6f, float(i) * 20.0f}, {1, 0.8f, 0.5f, 1}, 2.0f, 14.0f, 1.5f});
  // The cards were written straight into the vector, so touch() follows the edit.
  lc->touch();
  const FrameStats& s = renderer->prepareFrame(world);
  EXPECT_EQ(s.light_cards, 20);
  // The limit is 90 + 14 = 104 m. From z = -10 the lamp at z = 80 is about 90 m away and counts;
  // the next one, at 100, is about 110 m away and does not. That leaves z = 0, 20, 40, 60 and 80.
  EXPECT_EQ(s.point_lights, 5);  // within 90 m and the lamps' own 14 m of the camera
  EXPECT_EQ(s.sprites, 20);

  // Brightness works without another touch(), and at zero the cards drop out of both counts.
  lc->brightness = 0.0f;  // by day
  const FrameStats& off = renderer->prepareFrame(world);
  EXPECT_EQ(off.light_cards, 0);
  EXPECT_EQ(off.point_lights, 0);

  lc->brightness = 1.0f;
  // The direction is unchanged, so the camera still looks along +z and all the cards lie behind
  // it.
  cam->setPosition({0, 2, 5000});  // far away, looking on
  const FrameStats& far = renderer->prepareFrame(world);
  EXPECT_EQ(far.light_cards, 0);
  EXPECT_EQ(far.point_lights, 0);
}

TEST_F(CityRendering, SpotLightsCountAmongTheLights) {
  // Ten lights close to the camera, two more than can be used, so that the cap shows.
  for (int i = 0; i < 10; ++i) {
    Object* o = world.createObject("Headlight");
    o->setPosition({float(i), 1, 10});
    auto* l = o->addComponent<Light>();
    l->kind = LightKind::Spot;
    l->range = 20;
  }
  EXPECT_EQ(renderer->prepareFrame(world).point_lights, 8);  // the shader's limit
}

TEST(CityAtlas, TilesCarryTheirGlowWhereWindowsAre) {
  const ImagePtr atlas = ContentLibrary::instance().texture(city_atlas::kTextureName);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->width, 1024);
  EXPECT_EQ(atlas->height, 1024);
  EXPECT_GE(atlas->max_level, 1);
  auto glowShare = [&](int tile) {
    // The atlas is 4 tiles wide with 256 pixels a tile: tile 6 is column 2 of row 1 and starts at
    // (512, 256).
    const int ox = (tile % 4) * 256, oy = (tile / 4) * 256;
    int lit = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) lit += atlas->at(ox + x, oy + y)[3] > 0;
    return double(lit) / (256.0 * 256.0);
  };
  struct Case {
    int tile;
    bool glows;
  };
  for (const Case c : {Case{city_atlas::kOffice, true}, Case{city_atlas::kGlass, true}, Case{city_atlas::kShopFront, true},
                       Case{city_atlas::kSign, true}, Case{city_atlas::kAsphalt, false}, Case{city_atlas::kGrass, false},
                       Case{city_atlas::kPlain, false}, Case{city_atlas::kWater, false}}) {
    if (c.glows) {
      // A share of 0.03 is about 1966 of the tile's 65536 pixels, so a few stray ones are not
      // enough.
      EXPECT_GT(glowShare(c.tile), 0.03) << "tile " << c.tile;
    } else {
      // An exact comparison is right here, since no lit pixel at all gives exactly 0.
      EXPECT_EQ(glowShare(c.tile), 0.0) << "tile " << c.tile;
    }
  }
}

TEST(CityAtlas, TiledPaintMarksItsVertices) {
  MeshBuilder b;
  // Paint applies to the shapes added after it, so each box takes the paint named just before it.
  b.paint(Paint::tiled({1, 1, 1, 1}, city_atlas::kRoof)).box({0, 0, 0}, {1, 1, 1});
  b.paint(Paint::fixed({1, 0, 0, 1})).box({3, 0, 0}, {1, 1, 1});
  const Mesh m = b.buildValue("m");
  for (const Vertex& v : m.vertices) {
    // The boxes sit around x = 0 and x = 3, so 1.5 tells them apart.
    if (v.position.x < 1.5f) {
      // One extra byte holds the tile number and the next says whether it applies. The flag is
      // needed because a tile number alone could not mark a vertex as having no tile.
      EXPECT_EQ(v.extra[2], city_atlas::kRoof);
      EXPECT_EQ(v.extra[3], 255);
    } else {
      EXPECT_EQ(v.extra[3], 0);
    }
  }
}

}  // namespace
}  // namespace engine

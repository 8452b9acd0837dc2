// Several materials per mesh: submeshes (index ranges), a material per
// submesh, batches per (mesh, submesh, material), shadow casters, and the
// scene data of materials. Headless: no GL.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/content/library.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// The library's unit box three times along x in one mesh, one submesh each.
MeshPtr tripleBox() {
  const MeshPtr box = ContentLibrary::instance().mesh("box");
  auto m = std::make_shared<Mesh>();
  m->name = "triple_box";
  for (int i = 0; i < 3; ++i) {
    const uint32_t base = uint32_t(m->vertices.size());
    // Pushed before the indices, while the list length still is this part's start. For a box of 36
    // indices the ranges begin at 0, 36 and 72.
    m->submeshes.push_back({uint32_t(m->indices.size()), uint32_t(box->indices.size())});
    for (Vertex v : box->vertices) {
      // Moves the copies to x 0, 2 and 4; at one unit wide each they don't touch.
      v.position.x += float(i) * 2.0f;
      m->vertices.push_back(v);
    }
    for (uint32_t idx : box->indices) m->indices.push_back(base + idx);
  }
  m->computeBounds();
  m->id = Mesh::nextId();
  return m;
}

class Materials : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Object* cam = world.createObject("Cam");
    // Stands well back, with a far clip of 500, so the objects the tests place stay in view. The
    // exact counts of visible renderers below depend on that.
    cam->setPosition({0, 10, -40});
    cam->lookAt({0, 0, 0});
    cam->addComponent<Camera>()->far_clip = 500;
    // With use_gl off nothing is drawn; the tests call prepareFrame() and read the prepared
    // batches and instances.
    renderer = &world.addSystem<Renderer>(RendererOptions{.use_gl = false, .view_size = {}});
  }
  // An empty materials list makes the renderer fall back on its own fields. The returned pointer
  // lets a test change those before prepareFrame().
  MeshRenderer* add(MeshPtr mesh, Vec3 pos, std::vector<Material> materials = {}) {
    Object* o = world.createObject("R");
    o->setPosition(pos);
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh(std::move(mesh));
    r->materials = std::move(materials);
    return r;
  }
  static Material material(Color c, const char* texture = "", bool transparent = false) {
    Material m;
    m.color = c;
    m.texture = TextureRef(texture);
    m.transparent = transparent;
    return m;
  }
  World world;
  Renderer* renderer = nullptr;
};

TEST(Submeshes, RangesStayInsideTheIndexList) {
  Mesh m;
  m.indices.resize(30);  // ten triangles
  EXPECT_EQ(m.submeshCount(), 1u);
  EXPECT_EQ(m.submesh(0).index_count, 30u) << "no submesh declared: the whole list";
  EXPECT_EQ(m.submesh(1).index_count, 0u);
  // Requests that the list of 30 can't meet in full: 12 + 30 would end at 42, so 18 remain; a
  // start of 40 moves to 30 with nothing left; 7 indices round down to 6, two triangles.
  m.submeshes = {{0, 12}, {12, 30}, {40, 6}, {3, 7}};
  struct Case {
    size_t i;
    uint32_t first, count;
  };
  for (const Case c : {Case{0, 0, 12}, Case{1, 12, 18},  // cut at the end of the list
                       Case{2, 30, 0},                   // starts past the end
                       Case{3, 3, 6},                    // whole triangles only
                       Case{4, 0, 0}}) {                 // no such submesh
    SCOPED_TRACE(c.i);
    EXPECT_EQ(m.submesh(c.i).first_index, c.first);
    EXPECT_EQ(m.submesh(c.i).index_count, c.count);
  }
  EXPECT_EQ(m.submeshCount(), 4u);
}

TEST_F(Materials, BatchesArePerMeshSubmeshAndMaterial) {
  const MeshPtr mesh = tripleBox();
  const uint32_t part = uint32_t(ContentLibrary::instance().mesh("box")->indices.size());
  // Ten with a material per submesh, five that list only the first (the rest
  // take the renderer's own fields), three single-material boxes.
  for (int i = 0; i < 10; ++i)
    add(mesh, {float(i) * 7 - 30, 0, 0},
        {material({1, 0, 0}), material({0, 1, 0}, "grass"), material({0, 0, 1, 0.5f}, "", true)});
  for (int i = 0; i < 5; ++i) {
    // Yellow for the first submesh only; submeshes 1 and 2 fall back on the grey set in the next
    // line.
    MeshRenderer* r = add(mesh, {float(i) * 7 - 30, 0, 10}, {material({1, 1, 0})});
    r->color = {0.25f, 0.25f, 0.25f};
  }
  for (int i = 0; i < 3; ++i) add(ContentLibrary::instance().mesh("box"), {float(i) * 3, 4, 0});

  renderer->prepareFrame(world);
  const PreparedView& v = renderer->preparedView(0);
  EXPECT_EQ(v.visible, 18u) << "renderers, each once";
  // (submesh start, texture, transparent) -> count, and the colours it carries.
  using Key = std::tuple<uint32_t, std::string, bool>;
  std::map<Key, uint32_t> counts;
  std::map<Key, std::set<float>> reds;
  for (const DrawBatch& b : v.batches) {
    if (b.mesh != mesh.get()) continue;
    EXPECT_EQ(b.index_count, part);
    const Key k{b.first_index, b.texture ? b.texture->name : "", b.transparent};
    EXPECT_EQ(counts.count(k), 0u) << "one batch per key";
    counts[k] = b.count;
    // Instances of a batch lie side by side in one shared array, from b.first for b.count entries.
    for (uint32_t i = 0; i < b.count; ++i) reds[k].insert(v.instances[b.first + i].color.r);
  }
  // Submesh 0 gives one key, since colour travels with the instance and doesn't split a batch;
  // submeshes 1 and 2 give two each, by texture and by transparency. This check comes before the
  // lookups because operator[] adds a missing key.
  EXPECT_EQ(counts.size(), 5u);
  EXPECT_EQ((counts[{0, "", false}]), 15u);
  EXPECT_EQ((counts[{part, "grass", false}]), 10u);
  EXPECT_EQ((counts[{part, "", false}]), 5u);
  EXPECT_EQ((counts[{2 * part, "", true}]), 10u);
  EXPECT_EQ((counts[{2 * part, "", false}]), 5u);
  // Red and yellow both have a red channel of 1, so the set holds one value although two colours
  // are in the batch.
  EXPECT_EQ((reds[{0, "", false}]), (std::set<float>{1.0f}));
  EXPECT_EQ((reds[{part, "", false}]), (std::set<float>{0.25f})) << "the renderer's own colour";
  EXPECT_EQ((reds[{2 * part, "", true}]), (std::set<float>{0.0f}));
  // The single-material boxes draw whole, as before.
  uint32_t singles = 0;
  for (const DrawBatch& b : v.batches)
    if (b.mesh == ContentLibrary::instance().mesh("box").get()) {
      singles += b.count;
      EXPECT_EQ(b.first_index, 0u);
      EXPECT_EQ(b.index_count, part);
    }
  EXPECT_EQ(singles, 3u);
  // Transparent batches come last, with the alpha of their material.
  EXPECT_TRUE(v.batches.back().transparent);
  EXPECT_FLOAT_EQ(v.instances[v.batches.back().first].color.a, 0.5f);
  // 48 boxes in all: 30 and 15 from the triple meshes and 3 single ones. At 36 indices a box that
  // makes 576 triangles.
  EXPECT_EQ(v.triangles, uint64_t(10 * 3 + 5 * 3 + 3) * (part / 3));
}

TEST_F(Materials, ShadowsComeFromOpaqueSubmeshesOnly) {
  Object* sun = world.createObject("Sun");
  sun->setEulerAngles({50, 30, 0});
  auto* l = sun->addComponent<Light>();
  l->kind = LightKind::Directional;
  l->shadows = true;
  const MeshPtr mesh = tripleBox();
  const uint32_t part = uint32_t(ContentLibrary::instance().mesh("box")->indices.size());
  for (int i = 0; i < 4; ++i)  // glass in the middle
    add(mesh, {float(i) * 7, 0, 0},
        {material({1, 0, 0}), material({1, 1, 1, 0.3f}, "", true), material({0, 1, 0}, "grass")});
  // The third submesh has no listed material and takes the renderer's own, which is opaque by
  // default, so the whole mesh can go as one range.
  for (int i = 0; i < 2; ++i)  // opaque all over: one draw of the whole mesh
    add(mesh, {float(i) * 7, 0, 8}, {material({1, 0, 0}), material({0, 0, 1})});
  renderer->prepareFrame(world);
  const PreparedView& casters = renderer->preparedShadowCasters(0);
  // Counts renderers, not draws: the four with glass add two ranges each but count once.
  EXPECT_EQ(casters.visible, 6u);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> ranges;  // (first, count) -> instances
  for (const DrawBatch& b : casters.batches) {
    EXPECT_FALSE(b.transparent);
    EXPECT_EQ(b.texture, nullptr);
    ranges[{b.first_index, b.index_count}] += b.count;
  }
  // The glass range, which would start at part, must be absent. As with the counts above, the size
  // is checked before operator[] can add keys.
  EXPECT_EQ(ranges.size(), 3u);
  EXPECT_EQ((ranges[{0, part}]), 4u);
  EXPECT_EQ((ranges[{2 * part, part}]), 4u);
  EXPECT_EQ((ranges[{0, 3 * part}]), 2u);
}

TEST_F(Materials, ComeFromSceneDataAndSingleMaterialDataKeepsItsMeaning) {
  world.scenes().addScene("Cars", nlohmann::json::parse(R"({"objects": [
    {"name": "Old", "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0],
                                    "transparent": true, "texture": "grass"}]},
    {"name": "New", "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0, 0, 1],
      "materials": [{"color": "#ff8000", "texture": "asphalt", "texture_scale": 4,
                     "emissive": [0.5, 0.5, 0], "lamps": 2},
                    {"transparent": true}]}]}
  ]})"));
  ASSERT_TRUE(world.loadSceneNow("Cars"));
  auto* old_r = world.find("Old")->getComponent<MeshRenderer>();
  // Without a materials key the list stays empty and materialFor() builds the material from the
  // renderer's own fields.
  EXPECT_TRUE(old_r->materials.empty());
  const Material m0 = old_r->materialFor(0);
  EXPECT_EQ(m0.color, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(m0.transparent);
  EXPECT_EQ(m0.texture.name, "grass");
  auto* new_r = world.find("New")->getComponent<MeshRenderer>();
  ASSERT_EQ(new_r->materials.size(), 2u);
  const Material& a = new_r->materials[0];
  // #ff8000 has 0x80, or 128 of 255, in green: about 0.502.
  EXPECT_NEAR(a.color.g, 128 / 255.0f, 1e-3f);
  EXPECT_EQ(a.texture.name, "asphalt");
  ASSERT_NE(a.texture.image, nullptr);
  EXPECT_FLOAT_EQ(a.texture_scale, 4.0f);
  EXPECT_FLOAT_EQ(a.emissive.r, 0.5f);
  EXPECT_FLOAT_EQ(a.lamps, 2.0f);
  EXPECT_TRUE(new_r->materials[1].transparent);
  EXPECT_EQ(new_r->materials[1].color, (Color{1, 1, 1, 1})) << "keys left out keep their defaults";
  EXPECT_EQ(new_r->materialFor(2).color, (Color{0, 0, 1, 1})) << "past the list: the renderer's own";

  struct Bad {
    const char* materials;
    const char* says;
  };
  // Indices in the messages count from 0, so an error in the second entry is reported as
  // materials[1]; the valid {} before it shows that the index isn't fixed.
  for (const Bad& b : {Bad{R"([{"colour": [1, 0, 0]}])", "unknown material key \"colour\""},
                       Bad{R"([{}, {"texture": "velvet"}])", "materials[1].texture"},
                       Bad{R"([{}, {"lamps": "bright"}])", "materials[1].lamps"},
                       Bad{R"({"color": [1, 0, 0]})", "expected a list"},
                       Bad{R"([[1, 0, 0]])", "expected a material object"}}) {
    SCOPED_TRACE(b.materials);
    // Empties the log, so that a message from the case before can't satisfy this one.
    Log::clear();
    // "Bad" is registered again in each pass, so the load that follows has to use the newest data.
    world.scenes().addScene("Bad", nlohmann::json::parse(
        std::string(R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer",
                        "mesh": "box", "materials": )") + b.materials + "}]}]}"));
    EXPECT_FALSE(world.loadSceneNow("Bad"));
    EXPECT_TRUE(Log::contains(LogLevel::Error, b.says));
  }
}

}  // namespace
}  // namespace engine

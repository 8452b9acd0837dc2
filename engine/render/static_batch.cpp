/*
 * Merges many still meshes into a few large ones, one per ground sector and material, with
 * vertices in world space. material returns an index that addPart needs, addPart bakes pose, tint
 * and lamps into the bucket of that sector and index, and build turns the buckets into objects and
 * empties them. mergeStaticRenderers runs this whole path over an object tree and switches the
 * source renderers off. What varies per part goes into the vertices; what a renderer must hold as
 * one value goes into the material.
 */
#include "engine/render/static_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

bool sameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Comparison is exact, so values that differ by a rounding error make separate materials and thus
// separate meshes. Tint and lamps are absent because addPart bakes them into the vertices.
bool sameMaterial(const StaticMaterial& a, const StaticMaterial& b) {
  return a.texture.image == b.texture.image && sameColor(a.emissive, b.emissive) && a.alpha == b.alpha &&
         a.transparent == b.transparent && a.cast_shadows == b.cast_shadows &&
         a.max_distance == b.max_distance && a.layer == b.layer;
}

// Adding 0.5 before the cut rounds to nearest: 101 * 0.5 gives 51, and 200 * 1.5 is held at 255.
uint8_t scaleByte(uint8_t v, float k) { return uint8_t(std::clamp(float(v) * k + 0.5f, 0.0f, 255.0f)); }

}  // namespace

// Returns the index of an equal material or appends a new one. build leaves the list alone, so
// indices handed out earlier still fit.
int StaticBatch::material(const StaticMaterial& m) {
  for (size_t i = 0; i < materials_.size(); ++i)
    if (sameMaterial(materials_[i], m)) return int(i);
  materials_.push_back(m);
  return int(materials_.size() - 1);
}

void StaticBatch::add(const Mesh& mesh, const Mat4& pose, int material, const Color& tint, float lamps,
                      float texture_scale, bool textured) {
  // SIZE_MAX stands for the whole mesh instead of one submesh.
  addPart(mesh, SIZE_MAX, pose, material, tint, lamps, texture_scale, textured);
}

void StaticBatch::addPart(const Mesh& mesh, size_t submesh, const Mat4& pose, int material,
                          const Color& tint, float lamps, float texture_scale, bool textured) {
  if (material < 0 || size_t(material) >= materials_.size() || mesh.vertices.empty()) return;
  // Stray indices at the end are cut off: 10 indices count as 9.
  const Submesh range = submesh == SIZE_MAX ? Submesh{0, uint32_t(mesh.indices.size() / 3 * 3)}
                                            : mesh.submesh(submesh);
  if (range.index_count == 0) return;
  // The sector of the world bounds' centre.
  Vec3 lo(1e30f), hi(-1e30f);
  // The three bits of i choose a corner: 5 is binary 101, so max x, min y, max z. All eight are
  // needed because a rotation can make any of them the extreme one.
  for (int i = 0; i < 8; ++i) {
    const Vec3 c((i & 1) ? mesh.bounds.max.x : mesh.bounds.min.x, (i & 2) ? mesh.bounds.max.y : mesh.bounds.min.y,
                 (i & 4) ? mesh.bounds.max.z : mesh.bounds.min.z);
    const Vec3 w = Vec3(pose * Vec4(c, 1.0f));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  const Vec3 center = (lo + hi) * 0.5f;
  // The centre alone decides, so a part that crosses a sector edge goes whole into one sector and
  // is never split.
  const auto [sx, sz] = sectorOf(center);
  const Key key{sx, sz, material};
  Bucket& b = buckets_[key];

  const glm::mat3 linear(pose);
  // The inverse transpose keeps normals at right angles to their faces when the scale differs by
  // axis.
  const glm::mat3 normal_matrix = glm::transpose(glm::inverse(linear));
  const Vec3 axis_scale(glm::length(Vec3(pose[0])), glm::length(Vec3(pose[1])), glm::length(Vec3(pose[2])));
  const bool mirror = glm::determinant(linear) < 0.0f;
  // Only the vertices the range uses, each once.
  std::vector<uint32_t>& remap = remap_;
  // Maps a vertex of the source mesh to its place in the bucket, with UINT32_MAX for one not yet
  // converted.
  remap.assign(mesh.vertices.size(), UINT32_MAX);
  const uint32_t end = range.first_index + range.index_count;
  // All indices are checked before the first vertex is written, so a bad one cannot leave half a
  // part in the bucket.
  for (uint32_t i = range.first_index; i < end; ++i) {
    const uint32_t src = mesh.indices[i];
    if (src >= mesh.vertices.size()) return;  // a broken mesh adds nothing
  }
  // A power of two lets the mask replace a modulo, and at least twice the corner count keeps free
  // slots, without which the probe loop might not end. 36 indices need 72 and get 128.
  size_t table = 16;
  while (table < size_t(range.index_count) * 2) table *= 2;
  weld_.assign(table, UINT32_MAX);
  const size_t mask = table - 1;
  // Converts a source vertex on first use and returns its index in the bucket; later uses, and
  // corners that come out identical, get the index already stored.
  auto vertexFor = [&](uint32_t src) {
    if (remap[src] != UINT32_MAX) return remap[src];
    const Vertex& in = mesh.vertices[src];
    Vertex v = in;
    v.position = Vec3(pose * Vec4(in.position, 1.0f));
    const Vec3 n = normal_matrix * in.normal;
    const float len = glm::length(n);
    v.normal = len > 1e-8f ? n / len : Vec3(0, 1, 0);
    // albedo = colour * mix(1, tint, weight), as the mesh shader does it.
    const float w = in.color[3] / 255.0f;
    // The alpha byte says how far the tint applies: with tint 0.5 a red of 200 becomes 100 at
    // weight 255 and stays 200 at weight 0.
    v.color[0] = scaleByte(in.color[0], 1.0f + (tint.r - 1.0f) * w);
    v.color[1] = scaleByte(in.color[1], 1.0f + (tint.g - 1.0f) * w);
    v.color[2] = scaleByte(in.color[2], 1.0f + (tint.b - 1.0f) * w);
    // The tint is now part of the colour, so the weight is cleared to keep it from being applied
    // again.
    v.color[3] = 0;
    v.extra[0] = scaleByte(in.extra[0], lamps);
    if (!textured) v.extra[1] = v.extra[2] = v.extra[3] = 0;
    if (texture_scale > 0.0f) {
      // The mesh shader's face mapping (object axes, scaled to metres).
      const Vec3 p = in.position * axis_scale;
      const Vec3 an = glm::abs(in.normal);
      // The normal's main axis, in object space, picks the plane to project on. For a face
      // pointing up with p.x = 3 and a texture scale of 2, u is 3 / 2 + 0.5 = 2. A scale of zero
      // or less keeps the mesh's own uv.
      const Vec2 uv = an.y > 0.5f ? Vec2(p.x, p.z) : (an.x > an.z ? Vec2(p.z, p.y) : Vec2(p.x, p.y));
      v.uv = uv / texture_scale + 0.5f;
    }
    // Flat-shaded pieces repeat each corner per triangle: corners alike in
    // every byte are stored once (a quad keeps 4 of its 6). Open addressing
    // over this add's corners only.
    uint64_t words[5];
    std::memcpy(words, &v, sizeof(words));
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint64_t w : words) h = (h ^ w) * 0xff51afd7ed558ccdull, h ^= h >> 29;
    size_t slot = size_t(h) & mask;
    // The hash only picks where to start; the byte comparison decides. Corners that differ just in
    // 0.0 against -0.0 therefore stay separate.
    while (weld_[slot] != UINT32_MAX) {
      if (std::memcmp(&b.vertices[weld_[slot]], &v, sizeof(Vertex)) == 0) return remap[src] = weld_[slot];
      slot = (slot + 1) & mask;
    }
    remap[src] = uint32_t(b.vertices.size());
    weld_[slot] = remap[src];
    b.vertices.push_back(v);
    return remap[src];
  };
  for (uint32_t i = range.first_index; i + 2 < end; i += 3) {
    const uint32_t a = vertexFor(mesh.indices[i]);
    const uint32_t c1 = vertexFor(mesh.indices[i + 1]);
    const uint32_t c2 = vertexFor(mesh.indices[i + 2]);
    // A mirrored pose turns triangles inside out, so two corners are swapped to restore the
    // winding.
    if (mirror) {
      b.indices.insert(b.indices.end(), {a, c2, c1});
    } else {
      b.indices.insert(b.indices.end(), {a, c1, c2});
    }
  }
}

// Counts changes of sector while walking the buckets, which relies on keys of one sector being
// neighbours: (0,0,0), (0,0,2), (1,0,0) count as 2.
size_t StaticBatch::sectorCount() const {
  size_t n = 0;
  std::tuple<int, int> last{INT32_MIN, INT32_MIN};
  for (const auto& [key, b] : buckets_) {
    const std::tuple<int, int> s{std::get<0>(key), std::get<1>(key)};
    if (s != last) ++n;
    last = s;
  }
  return n;
}

size_t StaticBatch::triangleCount() const {
  size_t n = 0;
  for (const auto& [key, b] : buckets_) n += b.indices.size() / 3;
  return n;
}

// Creates one object per sector and a child for each further material in it. Only the sector
// objects are returned; the children are reached through them.
std::vector<Object*> StaticBatch::build(World& world, Object* parent, std::string_view prefix) {
  std::vector<Object*> sectors;
  Object* sector = nullptr;
  std::tuple<int, int> current{INT32_MIN, INT32_MIN};
  for (auto& [key, bucket] : buckets_) {
    // addPart makes the bucket before it checks the indices, so a rejected mesh can leave an empty
    // one behind.
    if (bucket.indices.empty()) continue;
    const auto [sx, sz, mat] = key;
    if (std::tuple<int, int>{sx, sz} != current || !sector) {
      current = {sx, sz};
      sector = world.createObject(std::string(prefix) + "_" + std::to_string(sx) + "_" + std::to_string(sz), parent);
      sector->setHiddenFromListings(true);
      sector->setPosition(Vec3(0.0f));  // the meshes are in world space
      sector->setRotation(Quat(1, 0, 0, 0));
      sectors.push_back(sector);
    }
    const StaticMaterial& m = materials_[size_t(mat)];
    Object* holder = sector;
    if (sector->getComponent<MeshRenderer>()) {
      // One renderer an object: further materials of the sector as children.
      holder = world.createObject(sector->name() + "_m" + std::to_string(mat), sector);
      holder->setHiddenFromListings(true);
    }
    holder->setLayer(m.layer);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = holder->name();
    // The bucket gives up its arrays here, which is why all buckets are cleared at the end.
    mesh->vertices = std::move(bucket.vertices);
    mesh->indices = std::move(bucket.indices);
    mesh->computeBounds();
    mesh->id = Mesh::nextId();
    auto* r = holder->addComponent<MeshRenderer>();
    r->setMesh(MeshPtr(std::move(mesh)));
    r->texture = m.texture;
    r->emissive = m.emissive;
    r->transparent = m.transparent;
    // White, because the tint is already in the vertices; only the alpha of a transparent material
    // is still to be applied.
    r->color = Color{1, 1, 1, m.transparent ? m.alpha : 1.0f};
    r->cast_shadows = m.cast_shadows;
    r->max_distance = m.max_distance;
  }
  buckets_.clear();
  return sectors;
}

// Returns how many renderers were merged. They are disabled, not removed, and each one's submeshes
// may land in different materials.
size_t mergeStaticRenderers(World& world, Object& root, float sector_size) {
  StaticBatch batch(sector_size);
  std::vector<MeshRenderer*> renderers = root.getComponentsInChildren<MeshRenderer>();
  // The root's own renderer is added only if the search did not return it, as a second entry would
  // add its triangles twice.
  if (MeshRenderer* own = root.getComponent<MeshRenderer>();
      own && std::find(renderers.begin(), renderers.end(), own) == renderers.end())
    renderers.push_back(own);
  size_t merged = 0;
  for (MeshRenderer* r : renderers) {
    const Mesh* mesh = r->meshData();
    if (!mesh || !r->isActiveAndEnabled()) continue;
    const Mat4& pose = r->object().localToWorld();
    for (size_t i = 0; i < mesh->submeshCount(); ++i) {
      const Material mat = r->materialFor(i);
      StaticMaterial sm;
      sm.texture = mat.texture;
      sm.emissive = mat.emissive;
      sm.transparent = mat.transparent;
      // Opaque materials all get alpha 1, so a difference in unused alpha does not split them.
      sm.alpha = mat.transparent ? mat.color.a : 1.0f;
      sm.cast_shadows = r->cast_shadows;
      sm.max_distance = r->max_distance;
      sm.layer = r->object().layer();
      const int index = batch.material(sm);
      batch.addPart(*mesh, mesh->submeshes.empty() ? SIZE_MAX : i, pose, index, mat.color, mat.lamps,
                    mat.texture_scale);
    }
    // Left on, the original would be drawn on top of its merged copy.
    r->setEnabled(false);
    ++merged;
  }
  // With nothing merged, no empty holder object is left under the root.
  if (merged == 0) return 0;
  Object* holder = world.createObject("Static_Batch", &root);
  batch.build(world, holder, "Sector");
  return merged;
}

}  // namespace engine

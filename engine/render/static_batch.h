#pragma once
// Static scenery merged per sector: the many small meshes of a city block
// (walls, kerbs, lamp posts, parked cars) become a few big meshes per
// square sector of the ground plane, one per material, so a whole sector
// costs one draw and one cull test, and a sector beyond the fog costs
// nothing (renderer.h). Usable by any scene:
//
//   StaticBatch batch(100.0f);                       // 100 m sectors
//   const int mat = batch.material({.texture = TextureRef("city_atlas")});
//   batch.add(*ContentLibrary::instance().mesh("bench"), pose, mat);
//   batch.build(world, city_root, "Sector");         // Sector_3_-2 ...
//
// or, for renderers that already exist (scene data, a prop tree):
//
//   mergeStaticRenderers(world, *root);   // merges and disables the originals
//
// What a renderer's instance fields did is baked into the vertices: its
// colour into the paintable parts, its `lamps` into the glow, its
// texture_scale into uv laid on the faces in metres. Merged meshes are in
// world space (their objects sit at the origin), so nothing merged may move.
#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"

namespace engine {

class World;
class Object;

// How a merged mesh draws: the renderer-wide fields of a MeshRenderer.
struct StaticMaterial {
  TextureRef texture;
  Color emissive{0, 0, 0, 1};
  bool transparent = false;
  float alpha = 1.0f;         // opacity when transparent
  bool cast_shadows = true;
  float max_distance = 0.0f;  // m, MeshRenderer::max_distance (street detail: shorter)
  int layer = 0;              // object layer of the sector objects
};

class StaticBatch {
 public:
  explicit StaticBatch(float sector_size = 100.0f) : sector_size_(sector_size > 1.0f ? sector_size : 1.0f) {}

  // Index of a material; equal fields give the same index.
  int material(const StaticMaterial& m);
  // The triangles of `mesh` at `pose` go to the sector holding the centre of
  // their world bounds. `tint` multiplies the paintable parts (Paint::body),
  // `lamps` the self-lit parts (0: headlights off), `texture_scale` > 0 lays
  // uv on the faces in metres (MeshRenderer::texture_scale). `textured`
  // false: a mesh made for no texture (a car) ignores the material's.
  void add(const Mesh& mesh, const Mat4& pose, int material, const Color& tint = {1, 1, 1, 1},
           float lamps = 1.0f, float texture_scale = 0.0f, bool textured = true);
  // One submesh's index range only (see Mesh::submesh).
  void addPart(const Mesh& mesh, size_t submesh, const Mat4& pose, int material, const Color& tint,
               float lamps, float texture_scale, bool textured = true);

  // One object per sector under `parent`, named "<prefix>_<ix>_<iz>" (sector
  // ix covers x in origin + [ix, ix + 1) * sector size), with one MeshRenderer a
  // material used there; each sector sits at the world origin (a scaled
  // parent would scale the city: give it none). Returns the sector objects;
  // the batch is emptied.
  std::vector<Object*> build(World& world, Object* parent, std::string_view prefix);

  // Where sector (0, 0) starts (world x, z); sectors are laid from there.
  void setOrigin(Vec2 origin) { origin_ = origin; }
  // Sector column and row of a world point.
  std::pair<int, int> sectorOf(const Vec3& p) const {
    return {int(std::floor((p.x - origin_.x) / sector_size_)), int(std::floor((p.z - origin_.y) / sector_size_))};
  }
  float sectorSize() const { return sector_size_; }
  size_t sectorCount() const;
  size_t triangleCount() const;
  size_t meshCount() const { return buckets_.size(); }  // what build() makes

 private:
  struct Bucket {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
  };
  using Key = std::tuple<int, int, int>;  // sector x, sector z, material
  float sector_size_;
  Vec2 origin_{0.0f};
  std::vector<StaticMaterial> materials_;
  std::map<Key, Bucket> buckets_;
  std::vector<uint32_t> weld_;   // scratch of add(): hash table of the corners made so far
  std::vector<uint32_t> remap_;  // scratch of add(): source vertex -> merged index
};

// Merges every active and enabled MeshRenderer under `root` (root included)
// into sector meshes, parented to a new child "Static_Batch" of `root`, and
// disables the originals (their objects, colliders and behaviours stay).
// Returns how many renderers were merged.
size_t mergeStaticRenderers(World& world, Object& root, float sector_size = 100.0f);

}  // namespace engine

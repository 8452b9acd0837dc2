#pragma once
// CPU-side meshes and images: what the procedural content library makes and
// what the GPU cache uploads (again after a lost context). Immutable once
// registered, shared by every renderer that shows them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// 40 bytes. Colour and extras are bytes so a low-poly model can paint its
// parts (glass, lamps, tyres) in one mesh and still draw in one call.
struct Vertex {
  Vec3 position{0.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  Vec2 uv{0.0f};
  // rgb: vertex colour; a: tint weight, 255 = multiplied by the material
  // colour (body paint), 0 = keeps its own colour (glass, tyres).
  uint8_t color[4] = {255, 255, 255, 255};
  // x: glow 0..255 (self-lit lamps, scaled by the material's `lamps`);
  // y: texture weight 0..255 (0 = this part ignores the material texture,
  // e.g. a roof of a facade-textured building); z: atlas tile 0..15 and
  // w: 255 when the texture is a 4 x 4 tile atlas (content/city_atlas.h):
  // the uv then repeats inside tile z, so one texture serves a whole city.
  uint8_t extra[4] = {0, 255, 0, 0};
};
static_assert(sizeof(Vertex) == 40);

// A run of a mesh's index list drawn with a material of its own: the body,
// the glass and the lights of one car model, say.
struct Submesh {
  uint32_t first_index = 0;  // into Mesh::indices
  uint32_t index_count = 0;  // a multiple of 3
};

struct Mesh {
  // First what culling and batching read for every renderer, side by side.
  uint32_t id = 0;                // process-wide, never reused; the GPU cache key
  Bounds bounds;
  // Index ranges in order, each drawn with its own material (the renderer's
  // materials[i]). Empty: the whole index list is the one submesh.
  std::vector<Submesh> submeshes;
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangle list, counter-clockwise seen from outside

  void computeBounds();
  size_t triangleCount() const { return indices.size() / 3; }
  size_t submeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
  // Submesh i, cut to whole triangles inside the index list (a bad range
  // draws less, never past the end); the whole list for i = 0 when none are
  // declared; empty past the end.
  Submesh submesh(size_t i) const;
  static uint32_t nextId();
};

// RGBA8 image, rows top to bottom.
struct Image {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
  bool repeat = true;           // wrap mode when sampled
  int max_level = -1;           // last mip level made (-1: all); atlases stop before tiles blend
  uint32_t id = 0;

  uint8_t* at(int x, int y) { return &pixels[(size_t(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

using MeshPtr = std::shared_ptr<const Mesh>;
using ImagePtr = std::shared_ptr<const Image>;

}  // namespace engine

#pragma once
// CPU side of skinned meshes: vertices bound to up to four bones of a
// skeleton with weights, the inverse bind matrices of those bones, and the
// reference skinning maths the GPU shader repeats (the tests compare both).
//
// A bone palette entry is   world_of_object * bone_model * inverse_bind[b]:
// bone_model is bone b's pose in the object's space (what an animator
// writes), inverse_bind maps the mesh's rest space into the bone's own.
// With every bone at its bind pose the palette is the object's matrix alone,
// so the mesh draws exactly as modelled.
//
// Clothes are colour regions: each vertex names the look colour it takes
// (skin, hair, shirt...), scaled by its own shade, so one mesh serves every
// look of a body and a crowd of one body draws in one instanced call.
// Optional parts (hair styles, a cap, a belt) carry a part number and show
// only where the look's part mask has that bit.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

// GLES 3.0 keeps the palette within reach of every phone: 64 bones of three
// texels each in one row of the palette texture (see skinned_mesh_renderer.h).
inline constexpr int kMaxPaletteBones = 64;

// The look colours a vertex can take.
// Sleeve: the forearms, in the shirt's colour for long sleeves, the skin's for
// short ones; Accent: cap, belt, jacket.
enum class SkinRegion : uint8_t { Skin, Hair, Shirt, Trousers, Shoes, Accent, Sleeve, Fixed };
inline constexpr int kSkinRegionCount = 7;  // colours a look gives (Fixed keeps the vertex's own)

// 48 bytes.
struct SkinnedVertex {
  Vec3 position{0.0f};  // m, rest pose in the mesh's space
  Vec3 normal{0.0f, 1.0f, 0.0f};
  Vec2 uv{0.0f};
  uint8_t bones[4] = {0, 0, 0, 0};
  uint8_t weights[4] = {255, 0, 0, 0};  // sum 255
  // rgb: shade multiplied into the region colour (the colour itself for
  // Fixed); a: the SkinRegion.
  uint8_t color[4] = {255, 255, 255, 0};
  // x: optional part (0 = always drawn, k = shown when bit k-1 of the look's
  // part mask is set); y: texture weight 0..255; z, w: unused.
  uint8_t extra[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SkinnedVertex) == 48);

struct SkinnedMesh {
  uint32_t id = 0;  // from Mesh::nextId(): the GPU cache key
  std::string name;
  std::vector<SkinnedVertex> vertices;
  std::vector<uint32_t> indices;  // triangle list, counter-clockwise seen from outside
  std::vector<Mat4> inverse_bind;  // one per bone of the skeleton it was made for
  Bounds bounds;                   // rest pose

  size_t boneCount() const { return inverse_bind.size(); }
  size_t triangleCount() const { return indices.size() / 3; }
  void computeBounds();
  // Empty when the mesh can be drawn; else what is wrong (a bone index past
  // the palette, weights that do not sum to one, too many bones...).
  std::string validate() const;
};
using SkinnedMeshPtr = std::shared_ptr<const SkinnedMesh>;

// Palette entries from bone poses in the object's space: out[b] =
// object_to_world * bone_model[b] * inverse_bind[b]. Sizes must match
// (the shorter list wins, the rest of `out` keeps the object matrix).
void computeSkinPalette(const Mat4& object_to_world, std::span<const Mat4> bone_model,
                        std::span<const Mat4> inverse_bind, std::span<Mat4> out);

// Reference skinning of one vertex (linear blend), as the shader does it.
Vec3 skinPosition(const SkinnedVertex& v, std::span<const Mat4> palette);
Vec3 skinNormal(const SkinnedVertex& v, std::span<const Mat4> palette);

// Weights as bytes summing to exactly 255, the largest first; up to four
// (bone, weight) pairs in any order, weights >= 0. Pairs past four and
// zero weights are dropped; no weight at all binds to `fallback_bone`.
void setSkinWeights(SkinnedVertex& v, std::span<const std::pair<int, float>> influences,
                    int fallback_bone = 0);

}  // namespace engine

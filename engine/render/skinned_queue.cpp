/*
 * Turns the enabled skinned renderers of a world into palette rows and instanced batches. begin
 * collects them with their spheres, prepare runs once per pass to cull and group them, and finish
 * writes the texels of the rows handed out. The order is fixed: rows are assigned during prepare,
 * so finish must follow the last one. Items hold raw renderer pointers, which have to stay alive
 * from begin to finish.
 */
#include "engine/render/skinned_queue.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/component_list.h"
#include "engine/render/gl/skinned_shaders.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

namespace sk = gl::skinned;
// One row holds the look texels followed by three texels per bone.
static_assert(sk::kPaletteWidth == sk::kLookTexels + 3 * kMaxPaletteBones);

void SkinnedFrame::begin(const World& world) {
  // Animated people take their animator's pose here, after every behaviour
  // and animator of the frame has run.
  items_.clear();
  row_items_.clear();
  rows_used_ = 0;
  for (SkinnedMeshRenderer* r : ComponentList<SkinnedMeshRenderer>::items()) {
    if (&r->world() != &world || !r->meshData() || !r->isActiveAndEnabled()) continue;
    // The pose must be taken before worldSphere, or culling would use the bounds of the previous
    // pose.
    r->followAnimator();
    items_.push_back({r, r->worldSphere(), UINT32_MAX});
  }
}

void SkinnedFrame::prepare(const Frustum& frustum, int layer_mask, bool casters, PreparedSkinned& out) {
  out.rows.clear();
  out.batches.clear();
  out.visible = 0;
  out.triangles = 0;
  order_.clear();
  for (uint32_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    const SkinnedMeshRenderer& r = *it.renderer;
    if (casters && !r.cast_shadows) continue;
    // The mask with 31 keeps the shift in range; layer 33 tests bit 1.
    if (!(layer_mask & (1 << (r.object().layer() & 31)))) continue;
    if (!frustum.intersectsSphere(Vec3(it.sphere), it.sphere.w)) continue;
    // A row is given by the first pass that sees the item and reused by later ones, so a body in
    // two views is written once. When the rows run out, items that already own one are still
    // drawn.
    if (it.row == UINT32_MAX) {
      if (rows_used_ >= kMaxRows) {
        if (!warned_) Log::warning("renderer: more than 2048 skinned meshes in a frame; the rest are not drawn");
        warned_ = true;
        continue;
      }
      it.row = rows_used_++;
      row_items_.push_back(i);
    }
    order_.push_back(i);
  }
  auto key = [&](uint32_t i) {
    const SkinnedMeshRenderer& r = *items_[i].renderer;
    const Image* tex = r.texture.image.get();
    return std::pair<uint32_t, uint32_t>(r.meshData()->id, tex ? tex->id : 0u);
  };
  // Sorting brings equal (mesh, texture) pairs together, and the loop below opens a batch at each
  // change. Keys (5,0), (5,0), (5,9) give one batch with first 0, count 2 and another with first
  // 2, count 1.
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  for (uint32_t i : order_) {
    const SkinnedMeshRenderer& r = *items_[i].renderer;
    const SkinnedMesh* m = r.meshData();
    const Image* tex = r.texture.image.get();
    if (out.batches.empty() || out.batches.back().mesh != m || out.batches.back().texture != tex)
      out.batches.push_back({m, tex, uint32_t(out.rows.size()), 0});
    out.batches.back().count++;
    out.rows.push_back(items_[i].row);
    out.visible++;
    out.triangles += m->triangleCount();
  }
}

// Colours, parts and poses are read here, through row_items_, and not at begin. Texels beyond a
// mesh's own bones are not written and may hold old data; validate keeps weighted vertices from
// naming those bones.
void SkinnedFrame::finish() {
  texels_.resize(size_t(rows_used_) * sk::kPaletteWidth);
  palette_.resize(kMaxPaletteBones);
  for (uint32_t row = 0; row < rows_used_; ++row) {
    const SkinnedMeshRenderer& r = *items_[row_items_[row]].renderer;
    Vec4* t = &texels_[size_t(row) * sk::kPaletteWidth];
    for (int c = 0; c < kSkinRegionCount; ++c) t[c] = r.colors[size_t(c)].vec();
    // The seven colours fill texels 0 to 6. A float holds 24-bit integers exactly, which matches
    // the highest part number validate accepts, 24.
    t[7] = Vec4(float(r.parts & 0xFFFFFFu), 0, 0, 0);
    const size_t bones = std::min<size_t>(r.meshData()->boneCount(), kMaxPaletteBones);
    r.palette(std::span<Mat4>(palette_.data(), bones));
    // The bottom row of the matrix is left out, so bone b takes three texels from kLookTexels + 3
    // * b.
    for (size_t b = 0; b < bones; ++b) {
      const Mat4& m = palette_[b];
      // Rows of the 3x4 part (glm is column-major: m[column][row]).
      for (int k = 0; k < 3; ++k) t[sk::kLookTexels + b * 3 + size_t(k)] = Vec4(m[0][k], m[1][k], m[2][k], m[3][k]);
    }
  }
}

}  // namespace engine

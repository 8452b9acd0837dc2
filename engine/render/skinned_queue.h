#pragma once
// Frame preparation of skinned meshes on the CPU (no GL, so headless runs,
// tests and the benchmark measure it): every enabled SkinnedMeshRenderer of
// the world seen by a pass gets one row of the frame's palette (its look and
// its bone matrices, gl/skinned_shaders.h), and each pass lists its
// instances grouped by (mesh, texture): one instanced draw per group.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh.h"
#include "engine/render/skinned_mesh.h"

namespace engine {

class World;
class SkinnedMeshRenderer;

struct SkinnedBatch {
  const SkinnedMesh* mesh = nullptr;
  const Image* texture = nullptr;  // null: plain white
  uint32_t first = 0;              // into PreparedSkinned::rows
  uint32_t count = 0;
};

struct PreparedSkinned {
  std::vector<uint32_t> rows;  // palette row of each instance, batch by batch
  std::vector<SkinnedBatch> batches;
  uint32_t visible = 0;
  uint64_t triangles = 0;
};

class SkinnedFrame {
 public:
  // Starts a frame: takes the enabled renderers of `world` with a mesh (each
  // following its animator, see SkinnedMeshRenderer::followAnimator).
  void begin(const World& world);
  // The renderers seen through `frustum` on `layer_mask` (shadow casters
  // only when `casters`), grouped for drawing.
  void prepare(const Frustum& frustum, int layer_mask, bool casters, PreparedSkinned& out);
  // Writes the palette rows the passes used (after every prepare of the frame).
  void finish();

  // RGBA32F texels, kPaletteWidth a row, rowCount() rows.
  const std::vector<Vec4>& texels() const { return texels_; }
  uint32_t rowCount() const { return rows_used_; }
  size_t candidates() const { return items_.size(); }

  // Rows past this are dropped with a warning (GLES 3.0 textures reach 2048).
  static constexpr uint32_t kMaxRows = 2048;

 private:
  struct Item {
    SkinnedMeshRenderer* renderer;
    Vec4 sphere;
    uint32_t row;  // UINT32_MAX until a pass uses it
  };
  std::vector<Item> items_;
  std::vector<uint32_t> row_items_;  // item of each row
  std::vector<uint32_t> order_;
  std::vector<Vec4> texels_;
  std::vector<Mat4> palette_;
  uint32_t rows_used_ = 0;
  bool warned_ = false;
};

}  // namespace engine

#pragma once
// Frame preparation on the CPU: culling the enabled mesh renderers of a world
// against a frustum and grouping the visible ones into instanced batches
// (same mesh, texture and transparency). Needs no GL, so it is what headless
// runs, the tests and the benchmark measure.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh.h"

namespace engine {

class World;
class MeshRenderer;

// Per-instance vertex data, 112 bytes.
struct InstanceData {
  Vec4 model[4];  // object to world, columns
  Vec4 color;     // material colour (sRGB), alpha
  Vec4 emissive;  // linear rgb, a: lamp brightness
  Vec4 params;    // x: texture scale (m per repeat, 0 = mesh uv)
};
static_assert(sizeof(InstanceData) == 112);

struct DrawBatch {
  const Mesh* mesh = nullptr;
  const Image* texture = nullptr;  // null: plain white
  bool transparent = false;
  uint32_t first = 0;  // into PreparedView::instances
  uint32_t count = 0;
};

struct PreparedView {
  std::vector<InstanceData> instances;
  std::vector<DrawBatch> batches;  // opaque first, then transparent (back to front inside)
  uint32_t considered = 0;         // renderers tested
  uint32_t visible = 0;            // renderers in the batches
  uint64_t triangles = 0;
};

class RenderQueue {
 public:
  enum class Purpose { View, ShadowCasters };
  explicit RenderQueue(Purpose purpose) : purpose_(purpose) {}

  // Fills `out` (reusing its storage) with the visible renderers of `world`.
  void prepare(const World& world, const Frustum& frustum, const Vec3& eye, int layer_mask,
               PreparedView& out);

 private:
  struct Slot {
    uint64_t key = 0;
    const Mesh* mesh = nullptr;
    const Image* texture = nullptr;
    bool transparent = false;
    uint32_t count = 0;
    uint32_t cursor = 0;
    uint32_t last_frame = 0;
  };
  uint32_t slotFor(MeshRenderer& r, uint64_t key);

  Purpose purpose_;
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, uint32_t> slot_of_key_;
  std::vector<std::pair<MeshRenderer*, uint32_t>> visible_;
  std::vector<uint32_t> order_;
  uint32_t frame_ = 0;
};

}  // namespace engine

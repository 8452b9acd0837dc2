#pragma once
// Frame preparation on the CPU: culling the enabled mesh renderers of a world
// against a frustum and grouping the visible ones into instanced batches,
// one per (mesh, submesh, material) where a material is a texture and the
// transparency flag (colours travel per instance). Needs no GL, so it is
// what headless runs, the tests and the benchmark measure.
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
  uint32_t first_index = 0;  // the range of the mesh's index list drawn (a submesh)
  uint32_t index_count = 0;
};

struct PreparedView {
  std::vector<InstanceData> instances;
  std::vector<DrawBatch> batches;  // opaque first, then transparent (back to front inside)
  uint32_t considered = 0;         // renderers tested
  uint32_t beyond_reach = 0;       // skipped for their distance (fog or their own max_distance)
  uint32_t visible = 0;            // renderers in the batches (each once, whatever its submeshes)
  uint64_t triangles = 0;
};

class RenderQueue {
 public:
  enum class Purpose { View, ShadowCasters };
  explicit RenderQueue(Purpose purpose) : purpose_(purpose) {}

  // Fills `out` (reusing its storage) with the visible renderers of `world`:
  // inside the frustum and nearer to `eye` than `max_distance` (m; the
  // fog's reach) and than their own MeshRenderer::max_distance.
  void prepare(const World& world, const Frustum& frustum, const Vec3& eye, int layer_mask,
               PreparedView& out, float max_distance = 1e30f);

 private:
  static constexpr uint32_t kWholeMesh = UINT32_MAX;  // a shadow caster's every submesh at once
  struct Key {
    uint32_t mesh = 0;
    uint32_t texture = 0;  // image id, 0 = none
    uint32_t part = 0;     // submesh, or kWholeMesh
    bool transparent = false;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return size_t(k.mesh) * 0x9E3779B97F4A7C15ull ^ size_t(k.texture) * 0xC2B2AE3D27D4EB4Full ^
             size_t(k.part) * 0x165667B19E3779F9ull ^ size_t(k.transparent);
    }
  };
  struct Slot {
    Key key;
    const Mesh* mesh = nullptr;
    const Image* texture = nullptr;
    bool transparent = false;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    uint32_t count = 0;
    uint32_t cursor = 0;
    uint32_t last_frame = 0;
  };
  struct Entry {
    MeshRenderer* renderer;
    uint32_t slot;
    uint32_t part;  // whose material the instance takes
  };
  uint32_t& partSlot(MeshRenderer& r, uint32_t part);  // slot cache of submesh 1..
  uint32_t findSlot(const Key& key, const Mesh& mesh, const Image* texture);  // made when new
  // Renderers of several submeshes or with a material list (off the common path).
  void addParts(MeshRenderer& r, const Mesh& mesh);
  void add(MeshRenderer& r, const Mesh& mesh, uint32_t part, const Image* texture, bool transparent);

  Purpose purpose_;
  std::vector<Slot> slots_;
  std::unordered_map<Key, uint32_t, KeyHash> slot_of_key_;
  std::vector<Entry> visible_;
  // Slot caches of the submeshes 1.. of renderers with several (few renderers;
  // keyed by the renderer's handle, so a new renderer never inherits one).
  std::unordered_map<uint64_t, std::vector<uint32_t>> part_slots_;
  std::vector<uint32_t> order_;
  uint32_t frame_ = 0;
};

}  // namespace engine

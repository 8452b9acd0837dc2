#include "engine/render/render_queue.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/component_list.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

uint32_t RenderQueue::slotFor(MeshRenderer& r, uint64_t key) {
  // Each renderer remembers its slot per purpose; checking the key is enough
  // to know the cache still holds.
  uint32_t& cached = purpose_ == Purpose::View ? r.batch_slot_ : r.shadow_slot_;
  if (cached < slots_.size() && slots_[cached].key == key) return cached;
  auto it = slot_of_key_.find(key);
  if (it == slot_of_key_.end()) {
    Slot s;
    s.key = key;
    s.mesh = r.meshData();
    s.texture = purpose_ == Purpose::View ? r.texture.image.get() : nullptr;
    s.transparent = r.transparent;
    slots_.push_back(s);
    it = slot_of_key_.emplace(key, uint32_t(slots_.size() - 1)).first;
  }
  cached = it->second;
  return cached;
}

void RenderQueue::prepare(const World& world, const Frustum& frustum, const Vec3& eye,
                          int layer_mask, PreparedView& out) {
  ++frame_;
  // out.instances is resized, not cleared: every entry is overwritten below.
  out.batches.clear();
  out.considered = 0;
  out.visible = 0;
  out.triangles = 0;
  visible_.clear();
  for (Slot& s : slots_) s.count = 0;

  const bool shadows = purpose_ == Purpose::ShadowCasters;
  for (MeshRenderer* r : ComponentList<MeshRenderer>::items()) {
    const Mesh* mesh = r->meshData();
    if (!mesh || &r->gameObject()->world() != &world) continue;
    if (shadows && (!r->cast_shadows || r->transparent)) continue;
    ++out.considered;
    if (!(layer_mask & (1 << (r->object().layer() & 31)))) continue;
    const Vec4 sphere = r->worldSphere();
    if (!frustum.intersectsSphere(Vec3(sphere), sphere.w)) continue;
    // Shadow casters share a batch whatever their texture: depth only.
    const uint64_t tex_id = shadows || !r->texture.image ? 0 : r->texture.image->id;
    const uint64_t key = uint64_t(mesh->id) | (tex_id & 0xffffff) << 32 |
                         (!shadows && r->transparent ? 1ull << 63 : 0);
    const uint32_t slot = slotFor(*r, key);
    slots_[slot].count++;
    slots_[slot].last_frame = frame_;
    visible_.push_back({r, slot});
  }
  out.visible = uint32_t(visible_.size());

  // Batches in slot order, opaque before transparent; cursors are offsets.
  uint32_t offset = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (Slot& s : slots_) {
      if (s.count == 0 || s.transparent != (pass == 1)) continue;
      s.cursor = offset;
      out.batches.push_back(DrawBatch{s.mesh, s.texture, s.transparent, offset, s.count});
      out.triangles += uint64_t(s.count) * s.mesh->triangleCount();
      offset += s.count;
    }
  }
  out.instances.resize(offset);
  for (const auto& [r, slot] : visible_) {
    InstanceData& d = out.instances[slots_[slot].cursor++];
    const Mat4& m = r->object().localToWorld();
    d.model[0] = m[0];
    d.model[1] = m[1];
    d.model[2] = m[2];
    d.model[3] = m[3];
    if (shadows) continue;
    const Color& c = r->color;
    d.color = Vec4(c.r, c.g, c.b, r->transparent ? c.a : 1.0f);
    const Color& e = r->emissive;
    d.emissive = Vec4(e.r + e.g + e.b > 0.0f ? srgbToLinear(e) : Vec3(0.0f), r->lamps);
    d.params = Vec4(r->texture_scale, 0.0f, 0.0f, 0.0f);
  }
  // Transparent instances back to front inside their batch.
  for (DrawBatch& b : out.batches) {
    if (!b.transparent || b.count < 2) continue;
    auto first = out.instances.begin() + b.first;
    std::sort(first, first + b.count, [&](const InstanceData& a, const InstanceData& c) {
      return glm::distance(Vec3(a.model[3]), eye) > glm::distance(Vec3(c.model[3]), eye);
    });
  }
  // Forget slots unused for a long time (scene changes) so the table stays small.
  if (frame_ % 600 == 0 && slots_.size() > 256) {
    slots_.clear();
    slot_of_key_.clear();
  }
}

}  // namespace engine

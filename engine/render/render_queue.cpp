#include "engine/render/render_queue.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/component_list.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

uint32_t& RenderQueue::partSlot(MeshRenderer& r, uint32_t part) {
  // Slot caches of renderers with several parts: the first part and the
  // whole mesh use the renderer's own, the others a table of this queue.
  if (part == 0 || part == kWholeMesh)
    return purpose_ == Purpose::View ? r.batch_slot_ : r.shadow_slot_;
  const HandleTable::Id id = r.handleId();
  std::vector<uint32_t>& slots = part_slots_[uint64_t(id.index) << 32 | id.generation];
  if (slots.size() < part) slots.resize(part, UINT32_MAX);
  return slots[part - 1];
}

uint32_t RenderQueue::findSlot(const Key& key, const Mesh& mesh, const Image* texture) {
  auto it = slot_of_key_.find(key);
  if (it != slot_of_key_.end()) return it->second;
  const uint32_t part = key.part;
  const Submesh range = part == kWholeMesh ? mesh.submesh(0) : mesh.submesh(part);
  Slot s;
  s.key = key;
  s.mesh = &mesh;
  s.texture = texture;
  s.transparent = key.transparent;
  s.first_index = range.first_index;
  s.index_count = part == kWholeMesh ? uint32_t(mesh.indices.size() / 3 * 3) : range.index_count;
  slots_.push_back(s);
  slot_of_key_.emplace(key, uint32_t(slots_.size() - 1));
  return uint32_t(slots_.size() - 1);
}

void RenderQueue::add(MeshRenderer& r, const Mesh& mesh, uint32_t part, const Image* texture,
                      bool transparent) {
  const Key key{mesh.id, texture ? texture->id : 0u, part, transparent};
  uint32_t& cached = partSlot(r, part);
  if (cached >= slots_.size() || !(slots_[cached].key == key)) cached = findSlot(key, mesh, texture);
  Slot& s = slots_[cached];
  if (s.index_count == 0) return;  // a submesh without triangles
  s.count++;
  s.last_frame = frame_;
  visible_.push_back({&r, cached, part});
}

void RenderQueue::addParts(MeshRenderer& r, const Mesh& mesh) {
  const uint32_t parts = uint32_t(mesh.submeshCount());
  auto transparent = [&r](uint32_t i) {
    return i < r.materials.size() ? r.materials[i].transparent : r.transparent;
  };
  if (purpose_ == Purpose::ShadowCasters) {
    // Opaque submeshes cast; a mesh that is opaque all over casts in one draw.
    bool all_opaque = true;
    for (uint32_t i = 0; i < parts; ++i) all_opaque &= !transparent(i);
    if (all_opaque) {
      add(r, mesh, kWholeMesh, nullptr, false);
    } else {
      for (uint32_t i = 0; i < parts; ++i)
        if (!transparent(i)) add(r, mesh, i, nullptr, false);
    }
    return;
  }
  for (uint32_t i = 0; i < parts; ++i) {
    const Image* tex = i < r.materials.size() ? r.materials[i].texture.image.get() : r.texture.image.get();
    add(r, mesh, i, tex, transparent(i));
  }
}

void RenderQueue::prepare(const World& world, const Frustum& frustum, const Vec3& eye,
                          int layer_mask, PreparedView& out, float max_distance) {
  ++frame_;
  // out.instances is resized, not cleared: every entry is overwritten below.
  out.batches.clear();
  out.considered = 0;
  out.beyond_reach = 0;
  out.visible = 0;
  out.triangles = 0;
  visible_.clear();
  for (Slot& s : slots_) s.count = 0;

  const bool shadows = purpose_ == Purpose::ShadowCasters;
  for (MeshRenderer* r : ComponentList<MeshRenderer>::items()) {
    const Mesh* mesh = r->meshData();
    if (!mesh || &r->gameObject()->world() != &world) continue;
    // A transparent renderer of one material casts no shadow.
    if (shadows && (!r->cast_shadows ||
                    (r->transparent && r->materials.empty() && mesh->submeshes.empty())))
      continue;
    ++out.considered;
    if (!(layer_mask & (1 << (r->object().layer() & 31)))) continue;
    // The bounding sphere alone: a renderer whose sphere reaches in is drawn
    // even where its box would not (a few more instances cost less here than
    // reading every straddling renderer's box).
    const Vec4 sphere = r->worldSphere();
    if (!frustum.intersectsSphere(Vec3(sphere), sphere.w)) continue;
    const float reach = r->max_distance > 0.0f ? std::min(r->max_distance, max_distance) : max_distance;
    const Vec3 to = Vec3(sphere) - eye;
    const float far_edge = reach + sphere.w;
    if (glm::dot(to, to) > far_edge * far_edge) {
      ++out.beyond_reach;
      continue;
    }
    ++out.visible;
    if (!r->materials.empty() || !mesh->submeshes.empty()) {
      addParts(*r, *mesh);
      continue;
    }
    // Shadow casters share a batch whatever their texture: depth only.
    const Image* tex = shadows ? nullptr : r->texture.image.get();
    const Key key{mesh->id, tex ? tex->id : 0u, shadows ? kWholeMesh : 0u, !shadows && r->transparent};
    // Each renderer remembers its slot per purpose; checking the key is
    // enough to know the cache still holds.
    uint32_t& cached = shadows ? r->shadow_slot_ : r->batch_slot_;
    if (cached >= slots_.size() || !(slots_[cached].key == key)) cached = findSlot(key, *mesh, tex);
    Slot& s = slots_[cached];
    if (s.index_count == 0) continue;  // a mesh without triangles
    s.count++;
    s.last_frame = frame_;
    visible_.push_back({r, cached, 0});
  }

  // Batches in slot order, opaque before transparent; cursors are offsets.
  uint32_t offset = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (Slot& s : slots_) {
      if (s.count == 0 || s.transparent != (pass == 1)) continue;
      s.cursor = offset;
      out.batches.push_back(DrawBatch{s.mesh, s.texture, s.transparent, offset, s.count,
                                      s.first_index, s.index_count});
      out.triangles += uint64_t(s.count) * (s.index_count / 3);
      offset += s.count;
    }
  }
  out.instances.resize(offset);
  for (const Entry& entry : visible_) {
    InstanceData& d = out.instances[slots_[entry.slot].cursor++];
    const MeshRenderer* r = entry.renderer;
    const Mat4& m = r->object().localToWorld();
    d.model[0] = m[0];
    d.model[1] = m[1];
    d.model[2] = m[2];
    d.model[3] = m[3];
    if (shadows) continue;
    // The submesh's own material, or the renderer's fields (see mesh_renderer.h).
    const Material* mat = entry.part < r->materials.size() ? &r->materials[entry.part] : nullptr;
    const Color& c = mat ? mat->color : r->color;
    const bool transparent = mat ? mat->transparent : r->transparent;
    d.color = Vec4(c.r, c.g, c.b, transparent ? c.a : 1.0f);
    const Color& e = mat ? mat->emissive : r->emissive;
    d.emissive = Vec4(e.r + e.g + e.b > 0.0f ? srgbToLinear(e) : Vec3(0.0f), mat ? mat->lamps : r->lamps);
    d.params = Vec4(mat ? mat->texture_scale : r->texture_scale, 0.0f, 0.0f, 0.0f);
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
    part_slots_.clear();
  }
  if (frame_ % 600 == 0 && part_slots_.size() > 4096) part_slots_.clear();  // renderers gone
}

}  // namespace engine

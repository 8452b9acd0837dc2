/*
 * Prepares meshes bound to bones and blends them on the CPU. Data enters through setSkinWeights,
 * which packs float influences into four bytes per vertex that add up to 255, and validate later
 * refuses a mesh that breaks this sum or names a bone it lacks. computeSkinPalette turns bone
 * poses into one matrix per bone, and skinPosition and skinNormal blend those matrices by the
 * packed bytes. The blend divides by 255 and not by the actual sum, so it relies on the packing.
 */
#include "engine/render/skinned_mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SkinnedMesh::computeBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  // Seeding from the first vertex, not from zero, keeps the box tight for a mesh that lies away
  // from the origin.
  bounds.min = bounds.max = vertices[0].position;
  for (const SkinnedVertex& v : vertices) {
    bounds.min = glm::min(bounds.min, v.position);
    bounds.max = glm::max(bounds.max, v.position);
  }
}

std::string SkinnedMesh::validate() const {
  const std::string where = "skinned mesh \"" + name + "\": ";
  if (inverse_bind.empty()) return where + "no bones";
  if (inverse_bind.size() > size_t(kMaxPaletteBones))
    return where + std::to_string(inverse_bind.size()) + " bones, the palette holds " +
           std::to_string(kMaxPaletteBones);
  if (indices.size() % 3 != 0) return where + "index count is not a multiple of 3";
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= vertices.size()) return where + "index " + std::to_string(i) + " past the vertices";
  for (size_t i = 0; i < vertices.size(); ++i) {
    const SkinnedVertex& v = vertices[i];
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
      sum += v.weights[k];
      // Slots of zero weight may hold any bone number, because the skinning functions skip them
      // too.
      if (v.weights[k] > 0 && v.bones[k] >= inverse_bind.size())
        return where + "vertex " + std::to_string(i) + " uses bone " + std::to_string(v.bones[k]) + " of " +
               std::to_string(inverse_bind.size());
    }
    // A sum of 254 would pull the vertex towards the origin, as skinPosition scales by weight/255.
    if (sum != 255) return where + "vertex " + std::to_string(i) + " weights sum to " + std::to_string(sum) + "/255";
    if (v.color[3] > uint8_t(SkinRegion::Fixed))
      return where + "vertex " + std::to_string(i) + " has no such colour region";
    if (v.extra[0] > 24) return where + "vertex " + std::to_string(i) + " names optional part past 24";
  }
  return {};
}

void computeSkinPalette(const Mat4& object_to_world, std::span<const Mat4> bone_model,
                        std::span<const Mat4> inverse_bind, std::span<Mat4> out) {
  const size_t n = std::min({bone_model.size(), inverse_bind.size(), out.size()});
  for (size_t b = 0; b < n; ++b) out[b] = object_to_world * bone_model[b] * inverse_bind[b];
  for (size_t b = n; b < out.size(); ++b) out[b] = object_to_world;
}

Vec3 skinPosition(const SkinnedVertex& v, std::span<const Mat4> palette) {
  Vec3 p(0.0f);
  for (int k = 0; k < 4; ++k) {
    // The share of a skipped influence is not handed to the others.
    if (!v.weights[k] || v.bones[k] >= palette.size()) continue;
    p += Vec3(palette[v.bones[k]] * Vec4(v.position, 1.0f)) * (float(v.weights[k]) / 255.0f);
  }
  return p;
}

Vec3 skinNormal(const SkinnedVertex& v, std::span<const Mat4> palette) {
  Vec3 n(0.0f);
  for (int k = 0; k < 4; ++k) {
    if (!v.weights[k] || v.bones[k] >= palette.size()) continue;
    n += glm::mat3(palette[v.bones[k]]) * v.normal * (float(v.weights[k]) / 255.0f);
  }
  const float len = glm::length(n);
  // Opposed bones can cancel the blended normal to almost nothing; the rest normal then stands in
  // and avoids a division by zero.
  return len > 1e-8f ? n / len : v.normal;
}

void setSkinWeights(SkinnedVertex& v, std::span<const std::pair<int, float>> influences, int fallback_bone) {
  std::array<std::pair<int, float>, 4> top{};
  int count = 0;
  for (const auto& [bone, w] : influences) {
    // Written as a negated test so that a NaN weight is dropped as well; bones above 255 do not
    // fit the byte they are stored in.
    if (!(w > 0.0f) || bone < 0 || bone > 255) continue;
    // Same bone twice: add up.
    bool merged = false;
    for (int i = 0; i < count; ++i)
      if (top[size_t(i)].first == bone) top[size_t(i)].second += w, merged = true;
    if (merged) continue;
    if (count < 4) {
      top[size_t(count++)] = {bone, w};
    } else {
      auto weakest = std::min_element(top.begin(), top.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
      if (weakest->second < w) *weakest = {bone, w};
    }
  }
  // Strongest first (four at most: an insertion sort).
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && top[size_t(j)].second > top[size_t(j - 1)].second; --j)
      std::swap(top[size_t(j)], top[size_t(j - 1)]);
  // Only the kept influences are summed, so the share of dropped ones is spread over the rest in
  // proportion.
  float total = 0.0f;
  for (int i = 0; i < count; ++i) total += top[size_t(i)].second;
  for (int k = 0; k < 4; ++k) v.bones[k] = 0, v.weights[k] = 0;
  if (count == 0 || !(total > 0.0f)) {
    v.bones[0] = uint8_t(std::clamp(fallback_bone, 0, 255));
    v.weights[0] = 255;
    return;
  }
  // Each share is rounded on its own, so the sum can miss 255. Two equal weights give 127.5 each,
  // rounded to 128 and 128, 256 in all; the first is then lowered to 127.
  int given = 0;
  for (int i = 0; i < count; ++i) {
    v.bones[i] = uint8_t(top[size_t(i)].first);
    v.weights[i] = uint8_t(std::lround(top[size_t(i)].second / total * 255.0f));
    given += v.weights[i];
  }
  // Rounding leftovers go to the strongest bone, so the sum is exact.
  v.weights[0] = uint8_t(std::clamp(int(v.weights[0]) + 255 - given, 0, 255));
}

}  // namespace engine

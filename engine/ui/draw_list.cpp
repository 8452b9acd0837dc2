/*
 * Appends each visible quad as four vertices and six indices, and extends the last batch or opens
 * a new one. Batches cover consecutive index ranges, so drawing them in order keeps the painting
 * order.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {
// Adding 0.5 rounds to nearest, as the cast truncates: 0.5 becomes 128.
uint8_t unorm8(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

void DrawList::add(const Rect& quad, Vec4 uv, Color color, const QuadShape& shape, QuadKind kind,
                   float edge, std::shared_ptr<const Picture> picture) {
  if (quad.w <= 0.0f || quad.h <= 0.0f || color.a <= 0.0f) return;
  // Only pictures need their own texture; other quads join any batch.
  const bool needs = kind == QuadKind::Picture;
  // A batch without a picture adopts the first one that arrives. Shape, picture A, glyph, picture
  // B gives two batches: the first three quads share A's, and B opens the second.
  if (batches_.empty() || (needs && batches_.back().picture != picture &&
                           batches_.back().picture != nullptr)) {
    batches_.push_back({needs ? picture : nullptr, uint32_t(indices_.size()), 0});
  } else if (needs && !batches_.back().picture) {
    batches_.back().picture = picture;
  }
  const uint32_t base = uint32_t(vertices_.size());
  const Vec2 corners[4] = {{quad.x, quad.y}, {quad.right(), quad.y}, {quad.right(), quad.bottom()},
                           {quad.x, quad.bottom()}};
  const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
  Vertex v{};
  v.rgba[0] = unorm8(color.r);
  v.rgba[1] = unorm8(color.g);
  v.rgba[2] = unorm8(color.b);
  v.rgba[3] = unorm8(color.a);
  for (int i = 0; i < 4; ++i) {
    v.x = corners[i].x;
    v.y = corners[i].y;
    v.u = uvs[i].x;
    v.v = uvs[i].y;
    v.lx = corners[i].x - shape.center.x;
    v.ly = shape.center.y - corners[i].y;
    v.shape[0] = shape.half.x;
    v.shape[1] = shape.half.y;
    v.shape[2] = shape.radius;
    v.shape[3] = shape.frame;
    v.fill[0] = shape.fill_method;
    v.fill[1] = shape.fill_amount;
    v.fill[2] = shape.fill_origin;
    v.fill[3] = shape.fill_clockwise;
    v.kind = float(kind);
    v.edge = edge;
    vertices_.push_back(v);
  }
  // Two triangles share the diagonal from corner 0 to corner 2.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  batches_.back().index_count += 6;
}

// All three are emptied together, because batches point into the indices and those into the
// vertices.
void DrawList::clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
}

}  // namespace engine::ui

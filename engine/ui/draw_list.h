#pragma once
// The interface's frame as quads, built on the CPU (testable without GL) and
// drawn by the GL renderer in as few calls as the pictures allow.
//
// Every quad carries enough for one fragment shader to draw any element:
// rounded-rectangle coverage, frames, partial fills, pictures and
// signed-distance glyphs and icons.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/geometry.h"
#include "engine/ui/pictures.h"

namespace engine::ui {

enum class QuadKind : uint8_t {
  Shape = 0,    // flat colour, rounded rect coverage
  Picture = 1,  // a colour picture, same coverage
  Distance = 2, // glyph or icon from the distance atlas
};

struct Vertex {
  float x, y;          // window pixels
  float u, v;          // texture coordinates
  float lx, ly;        // pixels from the element's centre, y up (shape and fill)
  uint8_t rgba[4];
  float shape[4];      // half width, half height, corner radius, frame width (px)
  float fill[4];       // method, amount, origin, clockwise
  float kind, edge;    // QuadKind; distance threshold lowered by `edge` (outlines)
};

struct DrawBatch {
  std::shared_ptr<const Picture> picture;  // null: no picture texture needed
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};

// The shape part of a quad.
struct QuadShape {
  Vec2 center{0.0f};      // of the element, window pixels
  Vec2 half{0.0f};        // of the element, pixels
  float radius = 0.0f;    // pixels
  float frame = 0.0f;     // > 0: only a frame this wide, pixels
  float fill_method = 0.0f, fill_amount = 1.0f, fill_origin = 0.0f, fill_clockwise = 1.0f;
};

class DrawList {
 public:
  // `quad` is what is covered on screen; uv its texture rectangle (u0, v0, u1, v1).
  void add(const Rect& quad, Vec4 uv, Color color, const QuadShape& shape, QuadKind kind,
           float edge = 0.0f, std::shared_ptr<const Picture> picture = nullptr);
  void clear();

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }
  size_t quadCount() const { return vertices_.size() / 4; }

 private:
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<DrawBatch> batches_;
};

}  // namespace engine::ui

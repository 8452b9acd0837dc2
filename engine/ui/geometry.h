#pragma once
// Rectangles and frames of the interface layout.
//
// Two spaces are used:
//   canvas space  units of the canvas' reference resolution, origin at the
//                 bottom-left of the canvas, y up (what scene data speaks);
//   screen space  window pixels, origin top-left, y down (what pointers and
//                 the renderer speak).
#include <algorithm>

#include "engine/core/math.h"

namespace engine::ui {

// An axis-aligned rectangle in screen pixels: top-left corner and size.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;

  float left() const { return x; }
  float right() const { return x + w; }
  float top() const { return y; }
  float bottom() const { return y + h; }
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + w, y + h}; }
  Vec2 size() const { return {w, h}; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  // Half-open on the far edges so two rects that touch never both claim a pixel.
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool operator==(const Rect&) const = default;
};

// Where an element's local rectangle sits in canvas space: its local point
// (0, 0) (the bottom-left corner of its rect) is at `origin`, one local unit
// is `scale` canvas units (the product of the local scales above it), and the
// rect is `size` local units large.
struct Frame {
  Vec2 origin{0.0f};
  Vec2 scale{1.0f};
  Vec2 size{0.0f};

  Vec2 canvasMin() const { return glm::min(origin, origin + size * scale); }
  Vec2 canvasMax() const { return glm::max(origin, origin + size * scale); }
};

// A canvas' mapping to the screen: canvas units times `factor` are pixels;
// `screen` is the window size in pixels.
struct CanvasMapping {
  float factor = 1.0f;
  Vec2 screen{0.0f};

  Rect toScreen(const Frame& f) const {
    const Vec2 lo = f.canvasMin(), hi = f.canvasMax();
    return Rect{lo.x * factor, screen.y - hi.y * factor, (hi.x - lo.x) * factor,
                (hi.y - lo.y) * factor};
  }
  Vec2 toScreen(Vec2 canvas_point) const {
    return {canvas_point.x * factor, screen.y - canvas_point.y * factor};
  }
  Vec2 toCanvas(Vec2 screen_point) const {
    return {screen_point.x / factor, (screen.y - screen_point.y) / factor};
  }
};

}  // namespace engine::ui

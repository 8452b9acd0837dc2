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

// Widths of the bands along the four edges of the screen, in pixels.
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;

  Insets operator+(const Insets& o) const {
    return {left + o.left, right + o.right, top + o.top, bottom + o.bottom};
  }
  Insets operator*(float k) const { return {left * k, right * k, top * k, bottom * k}; }
  bool empty() const { return left <= 0 && right <= 0 && top <= 0 && bottom <= 0; }
  bool operator==(const Insets&) const = default;
};

// The screen as layout sees it: its size and the bands along its edges that
// interface elements keep clear of (see Canvas::area).
//   safe      the display's own insets (cut-outs, rounded corners)
//   reserved  bands inside the safe area that something else draws over and
//             takes the touches of (an advertising banner)
struct Screen {
  Vec2 size{0.0f};
  Insets safe;
  Insets reserved;

  Screen() = default;
  Screen(Vec2 size_, Insets safe_ = {}, Insets reserved_ = {})  // NOLINT: a bare size is a screen
      : size(size_), safe(safe_), reserved(reserved_) {}

  Rect whole() const { return Rect{0.0f, 0.0f, size.x, size.y}; }
  // What is left for the interface: the screen less both kinds of bands.
  Rect layoutArea() const { return inside(safe + reserved); }
  // The reserved band on the top edge (or, without one, the bottom edge),
  // within the safe area; empty when nothing is reserved there.
  Rect reservedBand() const {
    const Rect in = inside(safe);
    if (reserved.top > 0) return Rect{in.x, in.y, in.w, std::min(reserved.top, in.h)};
    if (reserved.bottom > 0) {
      const float h = std::min(reserved.bottom, in.h);
      return Rect{in.x, in.bottom() - h, in.w, h};
    }
    return Rect{in.x, in.y, in.w, 0.0f};
  }

 private:
  Rect inside(const Insets& i) const {
    const float w = std::max(0.0f, size.x - i.left - i.right);
    const float h = std::max(0.0f, size.y - i.top - i.bottom);
    return Rect{std::min(i.left, size.x), std::min(i.top, size.y), w, h};
  }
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

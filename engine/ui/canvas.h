#pragma once
// Canvas: the root of an interface tree drawn over the 3D view. Its children
// are laid out in canvas units; the canvas maps them to the screen so that a
// layout designed for the reference resolution fits any landscape aspect.
//
// A canvas lays out inside its area of the screen (geometry.h, Screen):
//   safe           (default) the screen less the display's safe-area insets
//                  and less the bands reserved for what draws over the game
//                  (an advertising banner): every element stays visible and
//                  touchable, none sits under an ad. The scale follows this
//                  area, so a layout shrinks a little rather than lose its top.
//   screen         the whole screen (full-screen advertisements, the banner).
//   reserved_band  only the reserved band on the top edge (else the bottom
//                  one): a backdrop behind the banner. Empty, so nothing of
//                  its tree is laid out or drawn, while no band is reserved.
// The last two scale with the whole screen.
//
// A canvas below another canvas is an ordinary element of its parent's tree
// (its own fields are ignored); give a panel copied from a template its own
// root canvas, with a higher sort order, to put it on top.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/ui/geometry.h"

namespace engine::ui {

enum class CanvasArea : uint8_t { Safe, Screen, ReservedBand };

class Canvas : public Behaviour {
 public:
  static constexpr float kReferenceWidth = 1344.0f, kReferenceHeight = 756.0f;
  static constexpr float kDefaultMatch = 0.5f;

  // --- scene data ---------------------------------------------------------
  // Canvas units the layout was designed in.
  Vec2 reference_resolution{kReferenceWidth, kReferenceHeight};
  // Which screen side the scale follows: 0 width, 1 height, between them a
  // blend in log space (0.5 keeps the area ratio balanced on any aspect).
  float match_width_or_height = kDefaultMatch;
  bool scale_with_screen = true;  // false: one canvas unit is one pixel
  int sort_order = 0;             // higher is drawn later and gets pointers first
  CanvasArea area = CanvasArea::Safe;  // "safe", "screen", "reserved_band"

  // --- layout -------------------------------------------------------------
  // Pixels per canvas unit for an area of `size` pixels.
  float scaleFactor(Vec2 size) const;
  // The screen rect (pixels) this canvas lays out in; may be empty.
  Rect areaRect(const Screen& screen) const;
  CanvasMapping mapping(const Screen& screen) const;
  // The canvas' own frame: its area, in canvas units.
  Frame rootFrame(const Screen& screen) const;

  // True when this canvas is not below another one (it has its own mapping).
  bool isRoot() const;
};

// Pixels per interface unit on a screen of `screen` pixels: the scale of a
// canvas with the default reference resolution and match over the whole
// screen. Sizes that come from outside the interface (a banner's height in
// AdSize units) speak these units.
float interfaceUnitPixels(Vec2 screen);

}  // namespace engine::ui

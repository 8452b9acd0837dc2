#pragma once
// Canvas: the root of an interface tree drawn over the 3D view. Its children
// are laid out in canvas units; the canvas maps them to the screen so that a
// layout designed for the reference resolution fits any landscape aspect.
//
// A canvas below another canvas is an ordinary element of its parent's tree
// (its own fields are ignored); give a panel copied from a template its own
// root canvas, with a higher sort order, to put it on top.
#include "engine/core/behaviour.h"
#include "engine/ui/geometry.h"

namespace engine::ui {

class Canvas : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  Vec2 reference_resolution{1344.0f, 756.0f};  // canvas units the layout was designed in
  // Which screen side the scale follows: 0 width, 1 height, between them a
  // blend in log space (0.5 keeps the area ratio balanced on any aspect).
  float match_width_or_height = 0.5f;
  bool scale_with_screen = true;  // false: one canvas unit is one pixel
  int sort_order = 0;             // higher is drawn later and gets pointers first

  // --- layout -------------------------------------------------------------
  // Pixels per canvas unit on a screen of `screen` pixels.
  float scaleFactor(Vec2 screen) const;
  CanvasMapping mapping(Vec2 screen) const { return {scaleFactor(screen), screen}; }
  // The canvas' own frame: the whole screen, in canvas units.
  Frame rootFrame(Vec2 screen) const;

  // True when this canvas is not below another one (it has its own mapping).
  bool isRoot() const;
};

}  // namespace engine::ui

#pragma once
// UiRect: where an interface element sits inside its parent's rectangle.
//
//   anchor_min, anchor_max  corners of the anchor box as fractions of the
//                           parent rect (0, 0 bottom-left; 1, 1 top-right).
//                           Equal anchors pin the element to one point;
//                           apart, the element stretches with the parent.
//   size                    canvas units; the element's size when the anchors
//                           are equal, otherwise added to the anchor box
//                           (-40 means 20 units in from each side).
//   pivot                   the element's own reference point (fractions of
//                           its rect): the point that is placed and the centre
//                           of scaling.
//
// The object's local position (x, y, in canvas units, y up) is the offset of
// the pivot from the anchor box's matching point, and its local scale (x, y)
// scales the element and everything below it about the pivot. So scene data
// writes "position": [0, -120, 0] on the object, and behaviours that move an
// element (a selector frame onto a button) or grow it (a life bar's width)
// just set the object's local position or scale.
//
// An object below a canvas without a UiRect covers its parent's rect (it is
// a plain group that still honours its local position and scale).
// FIXME: local rotation of interface objects is ignored by layout and drawing.
#include "engine/core/behaviour.h"
#include "engine/ui/geometry.h"

namespace engine::ui {

class UiRect : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100.0f, 100.0f};  // canvas units

  // --- helpers ------------------------------------------------------------
  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // Sets anchors, pivot and size at once (code that builds interfaces).
  void set(Vec2 anchor_min_, Vec2 anchor_max_, Vec2 pivot_, Vec2 size_);
};

// The frame of `object` inside its parent's frame; `rect` may be null (a
// plain group object). Pure layout maths, shared by every pass.
Frame childFrame(const Frame& parent, const Object& object, const UiRect* rect);

}  // namespace engine::ui

#pragma once
// What the event system delivers to interface behaviours, one pointer (a
// finger or the mouse) at a time. A behaviour that wants pointers derives
// from Behaviour and PointerHandler; the event system sends a pointer's
// events to the first enabled handler on the object it hits or above it.
//
// Per pointer, in this order within a frame:
//   enter     the pointer is over the handler: it went down there, or a held
//             finger slid onto it (on-screen pedals treat this as a press)
//   down      it went down over the handler (the handler is now its press target)
//   beginDrag / drag   the press target, while the held pointer moves (drag
//             begins once it is dragThreshold() pixels from where it went down)
//   up        the press target, when that pointer is released, over it or not
//   click     the press target, right after up, when released over it
//   endDrag   after up, when a drag had begun
//   exit      the pointer left the handler: slid off, lifted, or cancelled
// A pointer that disappears without being released (focus lost, the scene
// replaced) is cancelled: up without click, then exit. A handler that is
// disabled or deactivated meanwhile gets nothing more from that pointer.
#include "engine/core/math.h"

namespace engine::ui {

struct PointerEvent {
  int pointer_id = 0;          // engine::kMousePointer for the mouse
  Vec2 position{0.0f};         // window pixels, origin top-left
  Vec2 delta{0.0f};            // pixels moved since the previous event of this pointer
  Vec2 press_position{0.0f};   // where it went down
  bool over = false;           // up: released over the press target (a click follows)
  bool cancelled = false;      // up, exit: the pointer vanished without a release
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerEnter(const PointerEvent&) {}
  virtual void onPointerExit(const PointerEvent&) {}
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  virtual void onBeginDrag(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onEndDrag(const PointerEvent&) {}
  // Pixels a held pointer must move before dragging begins; 0 drags at once.
  virtual float dragThreshold() const { return 10.0f; }
};

}  // namespace engine::ui

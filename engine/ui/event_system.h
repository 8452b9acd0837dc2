#pragma once
// The pointer event system: follows every pointer (each finger and the
// mouse) from frame to frame, hit-tests the interface under it top-most
// first, and delivers enter, exit, down, up, click and drag events to
// PointerHandlers (see pointer_handler.h for the order). Fingers are
// independent: one can hold the accelerator while another steers.
#include <optional>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/input.h"
#include "engine/ui/layout.h"
#include "engine/ui/pointer_handler.h"

namespace engine {
class Behaviour;
class World;
}  // namespace engine

namespace engine::ui {

class EventSystem {
 public:
  // One frame of pointers as engine::Input lists them. `elements` is this
  // frame's layout pass, used for hit tests; after a pointer's handlers ran
  // (they may show or hide panels) the layout is taken again from the world.
  void process(World& world, const std::vector<Pointer>& pointers, const Screen& screen,
               const std::vector<UiElement>& elements);
  // The desktop mouse without a button held: highlights what it is over.
  void hover(World& world, std::optional<Vec2> mouse, const std::vector<UiElement>& elements);
  // Every pointer vanishes (focus lost, pause): up without click, then
  // exit, for each. Fingers still held are ignored until lifted.
  void cancelAll();
  // The scene is being replaced: elements that survive the load get the
  // cancel events; the others get nothing (their scene is going away and
  // their handlers should not run into it). Held fingers are ignored until
  // lifted, so nothing in the next scene is pressed by accident.
  void sceneUnloading(World& world);

  size_t pointerCount() const { return tracks_.size(); }
  // Events handed to handlers since the start: when it moved, handlers ran
  // and may have changed the interface.
  size_t deliveries() const { return delivered_; }
  // The handler a pointer is over / went down on, or null.
  Behaviour* hovered(int pointer_id) const;
  Behaviour* pressed(int pointer_id) const;

  // The first enabled PointerHandler on `object` or above it (up to its root).
  static Behaviour* handlerFor(Object* object);

 private:
  struct Track {
    int id = 0;
    Vec2 position{0.0f};
    Vec2 press_position{0.0f};
    Handle<Behaviour> hovered;
    Handle<Behaviour> pressed;
    bool drag_begun = false;
  };
  void begin(Track& t, Behaviour* hit, const Pointer& p);
  void move(Track& t, Behaviour* hit, const Pointer& p);
  void release(Track& t, Behaviour* hit, bool cancelled);
  void setHovered(Track& t, Behaviour* hit, const PointerEvent& e);
  // Calls `call` on the target's handler if it is there and enabled.
  template <class Call>
  bool deliver(Behaviour* target, Call call);
  Track* find(int id);

  std::vector<Track> tracks_;
  size_t delivered_ = 0;      // events handed out so far (to see when handlers ran)
  std::vector<int> ignored_;  // cancelled while held, until lifted
  Handle<Behaviour> mouse_over_;
};

}  // namespace engine::ui

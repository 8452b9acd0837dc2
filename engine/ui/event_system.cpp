/*
 * Turns each frame's pointer list into calls on PointerHandlers. process() hit-tests a pointer,
 * lets handlerFor() pick the Behaviour that receives it, then starts, moves or releases that
 * pointer's Track, and the events go out through deliver(). A Track keeps what must last between
 * frames: the last and press positions, the hovered and pressed targets, and whether a drag began.
 * cancelAll() and sceneUnloading() empty the tracks early and put their ids in ignored_, which
 * process() consults on later frames. hover() works apart from the tracks and only switches Button
 * highlights.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"

namespace engine::ui {
namespace {

// A null, inactive or disabled Behaviour gives null, as does one that is no PointerHandler, so
// callers can pass whatever target they hold.
PointerHandler* asHandler(Behaviour* b) {
  return b && b->isActiveAndEnabled() ? dynamic_cast<PointerHandler*>(b) : nullptr;
}

PointerEvent eventFor(int id, Vec2 position, Vec2 delta, Vec2 press) {
  PointerEvent e;
  e.pointer_id = id;
  e.position = position;
  e.delta = delta;
  e.press_position = press;
  return e;
}

}  // namespace

// Climbing through the parents lets a touch on a label inside a button reach the button. The
// nearest enabled handler wins; a disabled one is passed over in favour of its ancestors.
Behaviour* EventSystem::handlerFor(Object* object) {
  for (Object* o = object; o; o = o->parent())
    for (const auto& c : o->components())
      if (asHandler(c.get())) return c.get();
  return nullptr;
}

EventSystem::Track* EventSystem::find(int id) {
  for (Track& t : tracks_)
    if (t.id == id) return &t;
  return nullptr;
}

Behaviour* EventSystem::hovered(int pointer_id) const {
  for (const Track& t : tracks_)
    if (t.id == pointer_id) return t.hovered.get();
  return nullptr;
}

Behaviour* EventSystem::pressed(int pointer_id) const {
  for (const Track& t : tracks_)
    if (t.id == pointer_id) return t.pressed.get();
  return nullptr;
}

template <class Call>
bool EventSystem::deliver(Behaviour* target, Call call) {
  PointerHandler* h = asHandler(target);
  if (!h) return false;
  ++delivered_;
  call(*h);
  return true;
}

void EventSystem::setHovered(Track& t, Behaviour* hit, const PointerEvent& e) {
  Behaviour* old = t.hovered.get();
  if (old == hit) return;
  // Stored before the calls, so the track already names the new target while the old one handles
  // its exit.
  t.hovered = hit;
  deliver(old, [&](PointerHandler& h) { h.onPointerExit(e); });
  deliver(hit, [&](PointerHandler& h) { h.onPointerEnter(e); });
}

void EventSystem::begin(Track& t, Behaviour* hit, const Pointer& p) {
  t.position = t.press_position = p.position;
  const PointerEvent e = eventFor(t.id, p.position, Vec2(0.0f), p.position);
  setHovered(t, hit, e);
  // Null when the press hit nothing: the pointer is still tracked and can enter and leave
  // handlers, but it gives no click or drag.
  t.pressed = hit;
  deliver(hit, [&](PointerHandler& h) { h.onPointerDown(e); });
  // A handler that drags at once (a slider) begins its drag with the press.
  if (PointerHandler* h = asHandler(t.pressed.get()); h && h->dragThreshold() <= 0.0f) {
    t.drag_begun = true;
    deliver(hit, [&](PointerHandler& h) { h.onBeginDrag(e); });
  }
}

void EventSystem::move(Track& t, Behaviour* hit, const Pointer& p) {
  const Vec2 delta = p.position - t.position;
  t.position = p.position;
  const PointerEvent e = eventFor(t.id, p.position, delta, t.press_position);
  setHovered(t, hit, e);
  // A pointer at rest has still had its hover updated above, since the interface can change
  // beneath it; only drags need movement.
  if (delta == Vec2(0.0f)) return;
  // Drags go to the handler that was pressed, not to the one now under the pointer, so a slider
  // keeps following a finger that slid off it.
  Behaviour* pressed = t.pressed.get();
  PointerHandler* h = asHandler(pressed);
  if (!h) return;
  // The distance counts from the press, not from the last frame. With a threshold of 10, moves of
  // 6 and then 5 along x begin the drag on the second (11 >= 10), and that same move also gives
  // onDrag with a delta of 5.
  if (!t.drag_begun && glm::length(p.position - t.press_position) >= h->dragThreshold()) {
    t.drag_begun = true;
    deliver(pressed, [&](PointerHandler& h) { h.onBeginDrag(e); });
  }
  if (t.drag_begun) deliver(pressed, [&](PointerHandler& h) { h.onDrag(e); });
}

void EventSystem::release(Track& t, Behaviour* hit, bool cancelled) {
  PointerEvent e = eventFor(t.id, t.position, Vec2(0.0f), t.press_position);
  e.cancelled = cancelled;
  Behaviour* pressed = t.pressed.get();
  e.over = !cancelled && pressed && hit == pressed;
  // If the pressed handler is missing or disabled, click and end of drag are skipped too.
  // deliver() tests again before each call, so a handler that disables itself in onPointerUp gets
  // no click.
  if (deliver(pressed, [&](PointerHandler& h) { h.onPointerUp(e); })) {
    if (e.over) deliver(pressed, [&](PointerHandler& h) { h.onPointerClick(e); });
    if (t.drag_begun) deliver(pressed, [&](PointerHandler& h) { h.onEndDrag(e); });
  }
  t.pressed.reset();
  t.drag_begun = false;
  e.over = false;
  setHovered(t, nullptr, e);
}

void EventSystem::process(World& world, const std::vector<Pointer>& pointers,
                          const Screen& screen,
                          const std::vector<UiElement>& first_layout) {
  std::vector<int> seen;
  std::vector<UiElement> fresh;
  const std::vector<UiElement>* elements = &first_layout;
  bool stale = false;  // handlers ran since the layout was taken
  for (const Pointer& p : pointers) {
    if (std::find(seen.begin(), seen.end(), p.id) != seen.end()) continue;  // listed twice
    // Noted before the ignored test, because the clean-up at the end forgets ignored ids that are
    // not in this list.
    seen.push_back(p.id);
    // A pointer cancelled while held stays ignored until it is lifted; a new
    // touch may reuse its id.
    if (auto it = std::find(ignored_.begin(), ignored_.end(), p.id); it != ignored_.end()) {
      if (p.phase != PointerPhase::Began) {
        if (p.phase == PointerPhase::Ended) ignored_.erase(it);
        continue;
      }
      ignored_.erase(it);
    }
    // Taken again only when a further pointer needs it, so a frame with a single pointer costs no
    // second layout.
    if (stale) {
      fresh = collectElements(world, screen);
      elements = &fresh;
      stale = false;
    }
    const UiElement* under = hitTest(*elements, p.position);
    Behaviour* hit = handlerFor(under ? under->object : nullptr);
    // An event delivered for this pointer moves the counter, which marks the layout stale for the
    // next one.
    const size_t before = delivered_;
    Track* t = find(p.id);
    if (!t) {
      tracks_.push_back(Track{});
      t = &tracks_.back();
      t->id = p.id;
      begin(*t, hit, p);
    } else {
      move(*t, hit, p);
    }
    // A pointer first listed as Ended has just gone through begin(), so a tap that fits in one
    // frame can still give down, up and click.
    if (p.phase == PointerPhase::Ended) {
      release(*t, hit, false);
      const int id = p.id;
      tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                                   [id](const Track& x) { return x.id == id; }),
                    tracks_.end());
    }
    stale = delivered_ != before;
  }
  // Pointers that vanished without a release are cancelled.
  for (size_t i = 0; i < tracks_.size();) {
    if (std::find(seen.begin(), seen.end(), tracks_[i].id) != seen.end()) {
      ++i;
      continue;
    }
    // Copied and erased first, so the pointer is no longer in tracks_ when release() calls
    // handlers. The index stays, as the next track has moved into its place.
    Track gone = tracks_[i];
    tracks_.erase(tracks_.begin() + long(i));
    release(gone, nullptr, true);
  }
  std::erase_if(ignored_, [&](int id) { return std::find(seen.begin(), seen.end(), id) == seen.end(); });
}

void EventSystem::hover(World& world, std::optional<Vec2> mouse,
                        const std::vector<UiElement>& elements) {
  Behaviour* over = nullptr;
  if (mouse) {
    const UiElement* under = hitTest(elements, *mouse);
    over = handlerFor(under ? under->object : nullptr);
  }
  if (mouse_over_.get() == over) return;
  // mouse_over_ may hold a handler that is not a Button; it is remembered, but nothing is
  // switched. Without a mouse position `over` is null, which turns the old highlight off.
  if (auto* b = dynamic_cast<Button*>(mouse_over_.get())) b->setMouseOver(false);
  mouse_over_ = over;
  if (auto* b = dynamic_cast<Button*>(over)) b->setMouseOver(true);
}

void EventSystem::sceneUnloading(World& world) {
  auto survives = [&world](Behaviour* b) { return b && world.isPersistent(b->object().root()); };
  std::vector<Track> gone;
  gone.swap(tracks_);
  for (Track& t : gone) {
    ignored_.push_back(t.id);
    // With a target cleared, release() has nobody to call for it, so handlers of the leaving scene
    // stay silent.
    if (!survives(t.pressed.get())) t.pressed.reset();
    if (!survives(t.hovered.get())) t.hovered.reset();
    release(t, nullptr, true);
  }
}

void EventSystem::cancelAll() {
  std::vector<Track> gone;
  // The swap means handlers run while tracks_ is already empty.
  gone.swap(tracks_);
  for (Track& t : gone) {
    ignored_.push_back(t.id);
    release(t, nullptr, true);
  }
}

}  // namespace engine::ui

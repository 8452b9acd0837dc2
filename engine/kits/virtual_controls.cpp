/*
 * Turns finger events on two interface objects into input that game code polls. On the stick, a
 * press claims the control for one finger, each move of that finger recomputes the value and the
 * handle's place, and lifting it or disabling the stick puts both back to rest. The touch field
 * keeps a list of fingers instead and sums their moves under the current frame's number, so no
 * code has to reset the sum between frames.
 */
#include "engine/kits/virtual_controls.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"

ENGINE_REGISTER_AS(engine::kits::VirtualJoystick, "VirtualJoystick", VirtualJoystick) {
  t.field("dead_zone", &engine::kits::VirtualJoystick::dead_zone);
  t.field("handle", &engine::kits::VirtualJoystick::handle);
}
ENGINE_REGISTER_AS(engine::kits::TouchField, "TouchField", TouchField) {}

namespace engine::kits {

void VirtualJoystick::onStart() {
  // The cap keeps 1 - dead_zone at 0.1 or more here; follow() divides by it.
  dead_zone = std::clamp(dead_zone, 0.0f, 0.9f);
  if (!handle.empty()) handle_object_ = gameObject()->findChild(handle);
  if (handle_object_) handle_home_ = handle_object_->localPosition();
}

void VirtualJoystick::onPointerDown(const ui::PointerEvent& e) {
  if (pressed()) return;  // a second finger on the stick is ignored
  finger_ = e.pointer_id;
  follow(e.position);
}

void VirtualJoystick::onDrag(const ui::PointerEvent& e) {
  if (e.pointer_id == finger_) follow(e.position);
}

void VirtualJoystick::onPointerUp(const ui::PointerEvent& e) {
  if (e.pointer_id == finger_) release();
}

void VirtualJoystick::follow(Vec2 p) {
  const ui::Rect r = ui::screenRect(*gameObject());
  const float radius = std::max(1.0f, 0.5f * std::min(r.w, r.h));  // px
  Vec2 v = (p - r.center()) / radius;
  v.y = -v.y;  // window pixels grow downwards; the stick's up is +y
  const float length = glm::length(v);
  if (length > 1.0f) v /= length;
  // Rescaled past the dead zone so the stick still reaches 1 at the rim.
  const float l = std::min(length, 1.0f);
  // With a dead zone of 0.12, a push of 0.56 reads (0.56 - 0.12) / 0.88 = 0.5. Dividing by l makes
  // v a pure direction; a centred finger has l = 0 and takes the zero branch before that division.
  value_ = l <= dead_zone ? Vec2(0.0f) : v * ((l - dead_zone) / (1.0f - dead_zone) / l);
  if (handle_object_) {
    // The handle moves in canvas units: pixels over the stick's own scale.
    const ui::UiRect* rect = gameObject()->getComponent<ui::UiRect>();
    const float px_per_unit = rect && rect->size.x > 0.0f ? r.w / rect->size.x : 1.0f;
    const Vec2 offset = v * radius / px_per_unit;
    // Measured from the stored home, not the handle's current place, so successive moves don't add
    // up.
    handle_object_->setLocalPosition(handle_home_ + Vec3(offset.x, offset.y, 0.0f));
  }
}

void VirtualJoystick::release() {
  finger_ = kNoFinger;
  value_ = Vec2(0.0f);
  if (handle_object_) handle_object_->setLocalPosition(handle_home_);
}

void TouchField::onDisable() {
  fingers_.clear();
  drag_ = Vec2(0.0f);
}

void TouchField::onPointerDown(const ui::PointerEvent& e) {
  if (std::find(fingers_.begin(), fingers_.end(), e.pointer_id) == fingers_.end())
    fingers_.push_back(e.pointer_id);
}

Vec2 TouchField::dragThisFrame() const {
  return drag_frame_ == time().frameCount ? drag_ : Vec2(0.0f);
}

void TouchField::onDrag(const ui::PointerEvent& e) {
  if (std::find(fingers_.begin(), fingers_.end(), e.pointer_id) == fingers_.end()) return;
  // The first move of a frame drops the older sum; later ones, from any finger on the field, add
  // to it.
  if (drag_frame_ != time().frameCount) {
    drag_frame_ = time().frameCount;
    drag_ = Vec2(0.0f);
  }
  drag_ += Vec2(e.delta.x, -e.delta.y);
}

void TouchField::onPointerUp(const ui::PointerEvent& e) {
  fingers_.erase(std::remove(fingers_.begin(), fingers_.end(), e.pointer_id), fingers_.end());
}

}  // namespace engine::kits

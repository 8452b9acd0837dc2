#pragma once
// Graphic: what images and texts share. A graphic draws inside its object's
// rect, in the object's tree order (later objects on top); with
// `raycast_target` set it is what pointers hit.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace engine::ui {

class Graphic : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycast_target = true;

  // --- run-time state -------------------------------------------------------
  // Multiplied into `color` when drawn: the hover and press feedback of
  // buttons, kept apart so behaviours that animate `color` are not fought.
  Color tint() const { return tint_; }
  void setTint(Color tint) { tint_ = tint; }
  Color drawColor() const {
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
  }

  // Registers the shared fields on a concrete graphic's type.
  template <class T>
  static void describeGraphic(TypeBuilder<T>& t) {
    t.field("color", static_cast<Color T::*>(&Graphic::color));
    t.field("raycast_target", static_cast<bool T::*>(&Graphic::raycast_target));
  }

 protected:
  explicit Graphic(bool raycast_by_default) : raycast_target(raycast_by_default) {}

 private:
  Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace engine::ui

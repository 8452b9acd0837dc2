/*
 * Compares the shared driving scheme with the active state of the matching control set, and
 * switches both sets only on a mismatch; other scheme values change nothing.
 */
#include "frontend/control_update.h"

#include "engine/core/registry.h"
#include "frontend/controller.h"

ENGINE_REGISTER(ControlUpdate) {
  t.field("buttons", &ControlUpdate::buttons);
  t.field("tilt", &ControlUpdate::tilt);
}

void ControlUpdate::update() {
  engine::Object* b = buttons.get();
  engine::Object* t = tilt.get();
  if (!b || !t) return;
  if (Controller::control == 0 && !b->activeSelf()) {
    b->setActive(true);
    t->setActive(false);
  }
  if (Controller::control == 1 && !t->activeSelf()) {
    b->setActive(false);
    t->setActive(true);
  }
}

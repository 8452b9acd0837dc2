/*
 * Polls Tab each frame and flips the target's own active flag; an empty target does nothing.
 */
#include "player/hide_ui.h"

#include "engine/core/input.h"
#include "engine/core/registry.h"

ENGINE_REGISTER(HideUI) { t.field("target", &HideUI::target); }

void HideUI::update() {
  if (!input().getKeyDown(engine::Key::Tab)) return;
  if (engine::Object* t = target.get()) t->setActive(!t->activeSelf());
}

/*
 * Stores the system language as 0 (Portuguese) or 1 (any other) in Controller::language, which
 * update then reads.
 */
#include "frontend/translate.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "frontend/controller.h"

ENGINE_REGISTER(Translate) { t.field("text_portuguese", &Translate::text_portuguese); }

void Translate::onCreate() {
  Controller::language = world().app().systemLanguage() == kPortuguese ? 0 : 1;
}

void Translate::update() {
  if (Controller::language != 0) return;
  if (auto* text = object().getComponent<engine::ui::Text>()) {
    // Compared on every update, so a later write by other code is replaced too.
    if (text->text != text_portuguese) text->text = text_portuguese;
  }
}

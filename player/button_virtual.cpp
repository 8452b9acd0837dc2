#include "player/button_virtual.h"

#include "engine/core/registry.h"

ENGINE_REGISTER(ButtonVirtual) {}

void ButtonVirtual::onPointerDown(const engine::ui::PointerEvent&) {
  IsPressed = IsPressedVisual = IsPressedDown = true;
  IsPressedUp = false;
}

void ButtonVirtual::onPointerUp(const engine::ui::PointerEvent&) {
  // A press and a release in one frame leave only the release for that frame.
  IsPressed = IsPressedVisual = IsPressedDown = false;
  IsPressedUp = true;
}

void ButtonVirtual::onDisable() { IsPressed = IsPressedVisual = IsPressedDown = IsPressedUp = false; }

void ButtonVirtual::lateUpdate() { IsPressedDown = IsPressedUp = false; }

#pragma once
// ButtonVirtual: one on-screen button of the on-foot controls. The input
// layer finds it by its object's name and reads its flags as a key.
#include "engine/core/behaviour.h"
#include "engine/kits/virtual_controls.h"
#include "engine/ui/pointer_handler.h"

class ButtonVirtual : public engine::Behaviour,
                      public engine::ui::PointerHandler,
                      public engine::kits::VirtualKey {
 public:
  bool IsPressed = false;        // held
  bool IsPressedVisual = false;  // held, for the press feedback
  bool IsPressedDown = false;    // went down during this frame
  bool IsPressedUp = false;      // went up during this frame

  void onPointerDown(const engine::ui::PointerEvent&) override;
  void onPointerUp(const engine::ui::PointerEvent&) override;
  // A finger that leaves the screen elsewhere still releases the button
  // (the pointer's up goes to its press target); being disabled does too.
  void onDisable() override;
  // The edges last until every behaviour of the frame has read them.
  void lateUpdate() override;

  bool keyHeld() const override { return IsPressed; }
  bool keyDown() const override { return IsPressedDown; }
  bool keyUp() const override { return IsPressedUp; }
};

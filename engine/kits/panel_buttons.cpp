/*
 * Shows or hides the touch controls and turns key presses into pointer events on a button.
 */
#include "engine/kits/panel_buttons.h"

#include "engine/core/object.h"
#include "engine/ui/button.h"

namespace engine::kits {

void showOnTouchScreens(Object* touch_controls, bool mobile) {
  if (touch_controls && touch_controls->activeSelf() != mobile) touch_controls->setActive(mobile);
}

void holdLikeAFinger(ui::Button* button, bool down) {
  if (!button) return;
  if (down && button->interactable()) {
    button->pointerEnter();
    button->pointerDown();
  } else if (!down) {
    // Sent even if the button was switched off meanwhile, so a press cannot stay held.
    button->pointerUp();
    button->pointerExit();
  }
}

}  // namespace engine::kits

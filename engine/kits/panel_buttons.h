#pragma once
// What the car's and the motorbike's control panels do alike with their
// on-screen buttons.
namespace engine {
class Object;
namespace ui {
class Button;
}
}  // namespace engine

namespace engine::kits {

// The touch controls (pedals, steering buttons) show only where a finger
// plays: on a phone, or with --mobile; the desktop drives by keys.
void showOnTouchScreens(Object* touch_controls, bool mobile);

// A key standing in for a finger on `button`: down presses it (unless it is
// switched off), up lets it go, so the button's own handlers and look follow.
void holdLikeAFinger(ui::Button* button, bool down);

}  // namespace engine::kits

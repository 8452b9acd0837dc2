/*
 * Keeps what is held from frame to frame and, beside it, the edges and movement that count for one
 * frame. A frame starts with beginFrame(), which wipes the one-frame state; the key, button and
 * mouse setters then compare each new value with the held one and mark an edge on a change.
 * Several events in one frame add up, so readers see their sum. Names turn into enum values by a
 * scan of tables that follow the order of the enums.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {
namespace {

constexpr std::string_view kKeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Escape", "Enter", "Space", "Tab", "Backspace", "LeftShift", "RightShift", "LeftControl",
    "RightControl", "LeftAlt", "RightAlt", "Up", "Down", "Left", "Right", "F1", "F2", "F3", "F4",
    "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
// Index i holds the name of Key(i), so "A" is 1 and "0" is 27, which is Num0. The assert catches a
// missing entry but not two swapped ones.
static_assert(std::size(kKeyNames) == size_t(Key::Count));

constexpr std::string_view kAxisNames[] = {"leftx",  "lefty",       "rightx",
                                           "righty", "lefttrigger", "righttrigger"};
static_assert(std::size(kAxisNames) == size_t(GamepadAxis::Count));

constexpr std::string_view kPadButtonNames[] = {"a",         "b",          "x",       "y",          "leftshoulder",
                                                "rightshoulder", "leftstick", "rightstick", "back", "start",
                                                "dpadup",    "dpaddown",   "dpadleft", "dpadright"};
static_assert(std::size(kPadButtonNames) == size_t(GamepadButton::Count));

bool sameWord(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts are there because tolower is undefined for most negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  // Starts at 1, so the word "None" gives nullopt and not Key::None.
  for (size_t i = 1; i < std::size(kKeyNames); ++i)
    if (sameWord(kKeyNames[i], name)) return Key(i);
  return std::nullopt;
}

std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kAxisNames); ++i)
    if (sameWord(kAxisNames[i], name)) return GamepadAxis(i);
  return std::nullopt;
}

std::optional<GamepadButton> gamepadButtonFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kPadButtonNames); ++i)
    if (sameWord(kPadButtonNames[i], name)) return GamepadButton(i);
  return std::nullopt;
}

std::string_view gamepadButtonName(GamepadButton button) {
  const size_t i = size_t(button);
  return i < std::size(kPadButtonNames) ? kPadButtonNames[i] : "none";
}

std::string_view gamepadAxisName(GamepadAxis axis) {
  const size_t i = size_t(axis);
  return i < std::size(kAxisNames) ? kAxisNames[i] : "none";
}

std::string_view keyName(Key key) {
  const size_t i = size_t(key);
  return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

void Input::beginFrame() {
  down_.fill(false);
  up_.fill(false);
  mouse_down_.fill(false);
  pad_down_.fill(false);
  pad_up_.fill(false);
  mouse_delta_ = Vec2(0.0f);
  wheel_ = 0.0f;
  // Ended pointers are gone; the others are stationary until they move.
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                 [](const Pointer& p) { return p.phase == PointerPhase::Ended; }),
                  pointers_.end());
  // Runs after the erase: an ended pointer made Stationary first would stay in the list.
  for (auto& p : pointers_) {
    p.phase = PointerPhase::Stationary;
    p.delta = Vec2(0.0f);
  }
}

void Input::setKey(Key k, bool held) {
  const size_t i = idx(k);
  // An edge needs a change against held_, so a repeated press marks nothing. A press and a release
  // within one frame leave both down_ and up_ set while held_ ends false.
  if (held && !held_[i]) down_[i] = true;
  if (!held && held_[i]) up_[i] = true;
  held_[i] = held;
}

void Input::setGamepadButton(GamepadButton b, bool held) {
  const size_t i = size_t(b);
  if (i >= pad_held_.size()) return;
  if (held && !pad_held_[i]) pad_down_[i] = true;
  if (!held && pad_held_[i]) pad_up_[i] = true;
  pad_held_[i] = held;
}

void Input::setMouse(Vec2 position, std::array<bool, 3> buttons) {
  // Adds up, so two calls that go from x 10 to 14 and then to 20 give 4 + 6 = 10. The old position
  // must be read before the next line replaces it.
  mouse_delta_ += position - mouse_position_;
  mouse_position_ = position;
  for (int b = 0; b < 3; ++b) {
    if (buttons[b] && !mouse_held_[b]) mouse_down_[b] = true;
    mouse_held_[b] = buttons[b];
  }
}

void Input::pointerDown(int id, Vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id) {
      // An id that is still listed starts again in its own entry, even if it ended earlier this
      // frame, so no id is listed twice.
      p.position = position;
      p.phase = PointerPhase::Began;
      return;
    }
  pointers_.push_back(Pointer{id, position, Vec2(0.0f), PointerPhase::Began});
}

void Input::pointerMove(int id, Vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id && p.phase != PointerPhase::Ended) {
      p.delta += position - p.position;
      p.position = position;
      // A pointer that began this frame stays Began even when it moves, so readers do not miss its
      // start; delta still carries the movement.
      if (p.phase != PointerPhase::Began) p.phase = PointerPhase::Moved;
      return;
    }
}

void Input::pointerUp(int id, Vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id) {
      p.delta += position - p.position;
      p.position = position;
      // The entry stays until the next beginFrame(), which gives readers one frame to see the end.
      p.phase = PointerPhase::Ended;
      return;
    }
}

// Keys and pad buttons go through their setters so that each held one gets its up edge. Mouse
// buttons have no up edge and are just cleared.
void Input::releaseAll() {
  for (size_t i = 0; i < kKeys; ++i)
    if (held_[i]) setKey(Key(i), false);
  mouse_held_.fill(false);
  for (auto& p : pointers_) p.phase = PointerPhase::Ended;
  axes_.fill(0.0f);
  for (int b = 0; b < kGamepadButtons; ++b)
    if (pad_held_[size_t(b)]) setGamepadButton(GamepadButton(b), false);
}

}  // namespace engine

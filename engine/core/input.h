#pragma once
// Input state for one frame: keys, pointers (touches and the mouse), the
// device's acceleration (tilt) and a gamepad. The app fills it from SDL before
// each frame; scripts and tests fill it directly. Behaviours only read it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class Key : uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Escape, Enter, Space, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
  LeftAlt, RightAlt, Up, Down, Left, Right,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

std::optional<Key> keyFromName(std::string_view name);  // "Escape", "X", "F2", "Up"...
std::string_view keyName(Key key);

enum class PointerPhase : uint8_t { Began, Moved, Stationary, Ended };

// A touch, or the mouse (id kMousePointer) while its left button is down.
struct Pointer {
  int id = 0;
  Vec2 position{0.0f};  // window pixels, origin top-left
  Vec2 delta{0.0f};     // pixels moved this frame
  PointerPhase phase = PointerPhase::Began;
};

inline constexpr int kMousePointer = -1;

// Gamepad axes, -1..1 (triggers 0..1). Sticks: x to the right, y up (pushed
// away from the player is +1), whatever the pad reports.
enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
inline constexpr int kGamepadAxes = int(GamepadAxis::Count);

// Gamepad buttons by position (A is the bottom face button, whatever the pad
// prints on it).
enum class GamepadButton : uint8_t {
  A, B, X, Y, LeftShoulder, RightShoulder, LeftStick, RightStick, Back, Start,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
inline constexpr int kGamepadButtons = int(GamepadButton::Count);
// "a", "b", "x", "y", "leftshoulder", "rightshoulder", "leftstick",
// "rightstick", "back", "start", "dpadup", "dpaddown", "dpadleft", "dpadright".
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name);
std::string_view gamepadButtonName(GamepadButton button);

// "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger" (any case).
std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name);
std::string_view gamepadAxisName(GamepadAxis axis);

class Input {
 public:
  // --- reading ------------------------------------------------------------
  bool getKey(Key k) const { return held_[idx(k)]; }
  bool getKeyDown(Key k) const { return down_[idx(k)]; }  // went down this frame
  bool getKeyUp(Key k) const { return up_[idx(k)]; }      // went up this frame
  const std::vector<Pointer>& pointers() const { return pointers_; }
  Vec2 mousePosition() const { return mouse_position_; }
  Vec2 mouseDelta() const { return mouse_delta_; }
  bool mouseButton(int button) const { return button >= 0 && button < 3 && mouse_held_[button]; }
  bool mouseButtonDown(int button) const { return button >= 0 && button < 3 && mouse_down_[button]; }
  float mouseWheel() const { return wheel_; }
  // Device acceleration in g, as a phone reports it held in landscape:
  // x to the right of the screen, y up the screen, z out of the screen.
  Vec3 acceleration() const { return acceleration_; }
  // Gamepad axes by index (GamepadAxis order); see GamepadAxis for ranges.
  float gamepadAxis(int axis) const { return axis >= 0 && axis < kGamepadAxes ? axes_[axis] : 0.0f; }
  float gamepadAxis(GamepadAxis axis) const { return gamepadAxis(int(axis)); }
  bool gamepadButton(GamepadButton b) const { return pad_held_[size_t(b)]; }
  bool gamepadButtonDown(GamepadButton b) const { return pad_down_[size_t(b)]; }  // this frame
  bool gamepadButtonUp(GamepadButton b) const { return pad_up_[size_t(b)]; }      // this frame

  // --- feeding (app, scripts, tests) --------------------------------------
  void beginFrame();  // clears the per-frame edges; call before feeding events
  void setKey(Key k, bool held);
  void setMouse(Vec2 position, std::array<bool, 3> buttons);
  // Movement of a captured (hidden, relative) mouse: adds to mouseDelta
  // without moving the position.
  void addMouseMotion(Vec2 delta) { mouse_delta_ += delta; }
  void addWheel(float amount) { wheel_ += amount; }
  void pointerDown(int id, Vec2 position);
  void pointerMove(int id, Vec2 position);
  void pointerUp(int id, Vec2 position);
  void setAcceleration(Vec3 g) { acceleration_ = g; }
  void setGamepadAxis(int axis, float value) {
    if (axis >= 0 && axis < kGamepadAxes) axes_[axis] = value;
  }
  void setGamepadAxis(GamepadAxis axis, float value) { setGamepadAxis(int(axis), value); }
  void setGamepadButton(GamepadButton b, bool held);
  void releaseAll();  // focus lost: nothing stays held

 private:
  static size_t idx(Key k) { return static_cast<size_t>(k); }
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::array<bool, kKeys> held_{};
  std::array<bool, kKeys> down_{};
  std::array<bool, kKeys> up_{};
  std::vector<Pointer> pointers_;
  Vec2 mouse_position_{0.0f};
  Vec2 mouse_delta_{0.0f};
  std::array<bool, 3> mouse_held_{};
  std::array<bool, 3> mouse_down_{};
  float wheel_ = 0.0f;
  Vec3 acceleration_{0.0f, 0.0f, -1.0f};
  std::array<float, kGamepadAxes> axes_{};
  std::array<bool, kGamepadButtons> pad_held_{};
  std::array<bool, kGamepadButtons> pad_down_{};
  std::array<bool, kGamepadButtons> pad_up_{};
};

}  // namespace engine

#pragma once
// The third-person kit's input layer: the axes and buttons the character,
// its camera and its weapons read, whatever feeds them.
//
//   desktop     keyboard (WASD / arrows, Space, Left Shift, C, Q, F, R, E, 1, 2),
//               mouse look while the pointer is captured, left button shot,
//               right button aim, wheel
//   gamepad     left stick move, right stick look, A jump, B roll, X reload,
//               Y enter vehicle / pick up, LB / RB previous / next weapon,
//               left trigger aim, right trigger shot, left stick run,
//               right stick crouch
//   touch       the on-screen controls found by object name each frame: the
//               first VirtualJoystick, the look areas "Touch" and "ShotButton",
//               and the buttons read as keys (VirtualKey): "ShotButton",
//               "AimingButton", "JumpButton", "RunButton", "RightRunButton",
//               "RollButton", "CrouchButton", "ReloadButton", "WeaponButton",
//               "VehicleButton", "PreviousWeaponButton", "NextWeaponButton",
//               and the riding buttons "ForwardButton", "BackButton",
//               "LeftButton", "RightButton", "BrakeButton"
//   automation  a held stick and look turn (holdMove, holdLook): the
//               script's `move` and `look`, and tests
// Every source adds up; axes are clamped to -1..1 except the look axes.
//
// Look axes: the camera pivot turns by axis x 1000 x dt^2 degrees a frame
// (x 0.4 for pitch), so pointer and stick look are turned into the axis
// that gives a fixed number of degrees per pixel or per second whatever the
// frame time (see LookSettings).
//
// Keys the game reads directly stay free: Escape, F2, Tab, L, X, I.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/system.h"

namespace engine {
class World;
}

namespace engine::kits {

enum class TpAxis : uint8_t {
  MoveHorizontal, MoveVertical,      // -1..1: right, forward
  RotateHorizontal, RotateVertical,  // look: yaw right, pitch (up is +)
  MouseX, MouseY,                    // raw mouse: pixels this frame x 0.1, y up
  ScrollWheel,                       // wheel notches this frame
  Count
};
enum class TpButton : uint8_t {
  Crouch, Jump, Roll, Run, EnterVehicle, Shot, Aim, Reload, PickUp, PreviousWeapon, NextWeapon,
  Brake,  // riding: the brake button, Space
  Count
};

// The axes the engine names for simple controllers: "Horizontal",
// "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel".
std::optional<TpAxis> axisFromName(std::string_view name);

struct LookSettings {
  float mouse_degrees_per_pixel = 0.15f;    // captured mouse
  float touch_degrees_per_width = 300.0f;   // a drag across the whole window
  float stick_degrees_per_second = 160.0f;  // right stick pushed fully
  float stick_dead_zone = 0.15f;            // gamepad sticks, both
};

class ThirdPersonInput : public System {
 public:
  explicit ThirdPersonInput(World& world) : world_(world) {}

  float axis(TpAxis a) const;
  bool held(TpButton b) const;
  bool pressed(TpButton b) const;   // went down this frame
  bool released(TpButton b) const;  // went up this frame

  // Mobile: the touch controls are the game's; the mouse is one finger and
  // never captured.
  void setMobile(bool mobile) { mobile_ = mobile; }
  bool mobile() const { return mobile_; }

  // Mouse look (desktop): the character wants the pointer while it plays.
  // It is captured while wanted, the game runs (time scale > 0) and the
  // player has not freed it with Escape; a click on the game frees it again
  // for capture (that click shoots nothing).
  void setLookWanted(bool wanted) { look_wanted_ = wanted; }
  bool lookCaptured() const { return captured_; }

  // A stick held by an automation script or a test: added to the move axes
  // as it is (no dead zone, so 0.005 reads 0.005), and look turns of
  // degrees per second (yaw right, pitch up), until set back to zero.
  void holdMove(Vec2 axes) { held_move_ = axes; }
  void holdLook(Vec2 degrees_per_second) { held_look_ = degrees_per_second; }
  Vec2 heldMove() const { return held_move_; }
  Vec2 heldLook() const { return held_look_; }

  LookSettings look;

  void endFrame(World&) override;
  void sceneUnloading(World&) override;

 private:
  struct Sample {
    std::array<float, size_t(TpAxis::Count)> axes{};
    std::array<bool, size_t(TpButton::Count)> held{}, down{}, up{};
  };
  const Sample& current() const;
  void sample(Sample& s) const;
  void updateCapture();

  World& world_;
  bool mobile_ = false;
  bool look_wanted_ = false;
  bool captured_ = false;
  bool freed_by_player_ = false;
  bool swallow_click_ = false;
  Vec2 held_move_{0.0f}, held_look_{0.0f};
  mutable Sample sample_;
  mutable uint64_t sampled_frame_ = ~uint64_t(0);
};

// The world's input layer, made on first use.
ThirdPersonInput& thirdPersonInput(World& world);

}  // namespace engine::kits

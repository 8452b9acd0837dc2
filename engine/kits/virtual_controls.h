#pragma once
// The on-screen controls of the third-person kit, for touch screens:
//   VirtualJoystick  a thumb stick; a finger that goes down on it pushes the
//                    stick towards itself, up to the rim (value -1..1, y up)
//   TouchField       a drag area; reports how far the fingers on it moved
//                    this frame (the camera's look on a phone)
//   VirtualKey       what an on-screen button offers the input layer: read
//                    as a key (held, pressed this frame, released this frame)
// Each finger belongs to the control it went down on until it lifts, so a
// thumb on the stick and another on a button or the look area never mix.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/ui/pointer_handler.h"

namespace engine::kits {

class VirtualKey {
 public:
  virtual ~VirtualKey() = default;
  virtual bool keyHeld() const = 0;
  virtual bool keyDown() const = 0;  // went down this frame
  virtual bool keyUp() const = 0;    // went up this frame
};

class VirtualJoystick : public Behaviour, public ui::PointerHandler {
 public:
  // --- scene data ---
  float dead_zone = 0.12f;      // fraction of the throw that reads as 0
  std::string handle = "Handle";  // child moved under the thumb ("" none)

  Vec2 value() const { return value_; }
  bool pressed() const { return finger_ != kNoFinger; }

  void onStart() override;
  void onDisable() override { release(); }
  void onPointerDown(const ui::PointerEvent& e) override;
  void onDrag(const ui::PointerEvent& e) override;
  void onPointerUp(const ui::PointerEvent& e) override;
  float dragThreshold() const override { return 0.0f; }

 private:
  static constexpr int kNoFinger = 1 << 30;
  void follow(Vec2 window_position);
  void release();
  Vec2 value_{0.0f};
  int finger_ = kNoFinger;
  Object* handle_object_ = nullptr;
  Vec3 handle_home_{0.0f};
};

class TouchField : public Behaviour, public ui::PointerHandler {
 public:
  // Pixels the fingers on the field moved this frame (window pixels, y up);
  // the interface delivers the moves before any update of the frame.
  Vec2 dragThisFrame() const;
  bool pressed() const { return !fingers_.empty(); }

  void onDisable() override;
  void onPointerDown(const ui::PointerEvent& e) override;
  void onDrag(const ui::PointerEvent& e) override;
  void onPointerUp(const ui::PointerEvent& e) override;
  float dragThreshold() const override { return 0.0f; }

 private:
  std::vector<int> fingers_;
  Vec2 drag_{0.0f};
  uint64_t drag_frame_ = 0;  // the frame drag_ belongs to
};

}  // namespace engine::kits

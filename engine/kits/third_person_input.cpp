/*
 * Merges keyboard, mouse, gamepad, on-screen controls and held automation values into one sample
 * of axes and button states per frame. The first query in a frame takes the sample and later ones
 * read the cached copy, so all readers in that frame see the same values. Button edges come partly
 * from comparing with the previous sample, which is why endFrame takes one even when no query did.
 * Pointer capture is decided after that, so a change shows in the next frame's look and mouse
 * buttons.
 */
#include "engine/kits/third_person_input.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/kits/virtual_controls.h"
#include "engine/ui/layout.h"

namespace engine::kits {

namespace {

// How the camera pivot turns a look axis into degrees: axis x k x dt^2.
constexpr float kYawPerAxis = 1000.0f;
constexpr float kPitchPerAxis = 400.0f;
constexpr float kMouseAxisPerPixel = 0.1f;  // raw "Mouse X" / "Mouse Y"
constexpr float kTriggerPressed = 0.5f;     // gamepad triggers read as buttons past this

// One button's sources.
struct Binding {
  std::initializer_list<Key> keys;
  std::initializer_list<GamepadButton> pad;
  std::initializer_list<const char*> on_screen;
};

const Binding& bindingOf(TpButton b) {
  using K = Key;
  using P = GamepadButton;
  // Rows must stay in TpButton order because the enum value is the index; the assert below checks
  // only their number. Shot and Aim list no key or pad button since sample() adds the mouse and
  // the triggers for them. F feeds two rows, so one press reports both EnterVehicle and PickUp, as
  // Space does for Jump and Brake.
  static const Binding kBindings[] = {
      /* Crouch */ {{K::C, K::LeftControl}, {P::RightStick}, {"CrouchButton"}},
      /* Jump */ {{K::Space}, {P::A}, {"JumpButton"}},
      /* Roll */ {{K::Q}, {P::B}, {"RollButton"}},
      /* Run */ {{K::LeftShift}, {P::LeftStick}, {"RunButton", "RightRunButton"}},
      /* EnterVehicle */ {{K::F}, {P::Y}, {"VehicleButton"}},
      /* Shot */ {{}, {}, {"ShotButton"}},
      /* Aim */ {{}, {}, {"AimingButton"}},
      /* Reload */ {{K::R}, {P::X}, {"ReloadButton"}},
      /* PickUp */ {{K::F}, {P::Y}, {"WeaponButton"}},
      /* PreviousWeapon */ {{K::Num1}, {P::LeftShoulder}, {"PreviousWeaponButton"}},
      /* NextWeapon */ {{K::Num2, K::E}, {P::RightShoulder}, {"NextWeaponButton"}},
      /* Brake */ {{K::Space}, {}, {"BrakeButton"}},
  };
  static_assert(std::size(kBindings) == size_t(TpButton::Count));
  return kBindings[size_t(b)];
}

struct KeyState {
  bool held = false, down = false, up = false;
  void add(bool h, bool d, bool u) {
    held |= h;
    down |= d;
    up |= u;
  }
};

const VirtualKey* onScreenKey(const World& world, const char* name) {
  const Object* o = world.find(name);
  if (!o || !o->activeInHierarchy()) return nullptr;
  for (const auto& c : o->components())
    if (auto* key = dynamic_cast<const VirtualKey*>(c.get()); key && c->isActiveAndEnabled()) return key;
  return nullptr;
}

const TouchField* lookArea(const World& world, const char* name) {
  const Object* o = world.find(name);
  if (!o || !o->activeInHierarchy()) return nullptr;
  const TouchField* f = o->getComponent<TouchField>();
  return f && f->isActiveAndEnabled() ? f : nullptr;
}

// A stick with a round dead zone, rescaled so it still reaches 1.
Vec2 stick(const Input& in, GamepadAxis x, GamepadAxis y, float dead_zone) {
  Vec2 v{in.gamepadAxis(x), in.gamepadAxis(y)};
  const float l = glm::length(v);
  // Scaling the length keeps the direction: with a dead zone of 0.15 a push of 0.575 becomes
  // (0.575 - 0.15) / 0.85 = 0.5. The test against 0 prevents a division by zero when the dead zone
  // is 0.
  if (l <= dead_zone || l <= 0.0f) return Vec2(0.0f);
  const float scaled = std::min(1.0f, (l - dead_zone) / (1.0f - dead_zone));
  return v * (scaled / l);
}

float keyAxis(const Input& in, std::initializer_list<Key> plus, std::initializer_list<Key> minus) {
  float v = 0.0f;
  for (Key k : plus) v += in.getKey(k) ? 1.0f : 0.0f;
  for (Key k : minus) v -= in.getKey(k) ? 1.0f : 0.0f;
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

std::optional<TpAxis> axisFromName(std::string_view name) {
  if (name == "Horizontal") return TpAxis::MoveHorizontal;
  if (name == "Vertical") return TpAxis::MoveVertical;
  if (name == "Mouse X") return TpAxis::MouseX;
  if (name == "Mouse Y") return TpAxis::MouseY;
  if (name == "Mouse ScrollWheel") return TpAxis::ScrollWheel;
  return std::nullopt;
}

const ThirdPersonInput::Sample& ThirdPersonInput::current() const {
  const uint64_t frame = world_.time().frameCount;
  // sampled_frame_ starts at the largest uint64_t, so the first query samples. A holdMove or
  // holdLook made after the frame's first query shows up only in the next frame.
  if (sampled_frame_ != frame) {
    sample(sample_);
    sampled_frame_ = frame;
  }
  return sample_;
}

void ThirdPersonInput::sample(Sample& s) const {
  const Input& in = world_.input();
  // Copied before the reset because s is the cached sample of the last sampled frame, which the
  // edge tests below need.
  const Sample previous = s;
  s = Sample{};

  // --- buttons ---
  for (int i = 0; i < int(TpButton::Count); ++i) {
    const Binding& b = bindingOf(TpButton(i));
    KeyState k;
    for (Key key : b.keys) k.add(in.getKey(key), in.getKeyDown(key), in.getKeyUp(key));
    for (GamepadButton p : b.pad) k.add(in.gamepadButton(p), in.gamepadButtonDown(p), in.gamepadButtonUp(p));
    for (const char* name : b.on_screen)
      if (const VirtualKey* v = onScreenKey(world_, name)) k.add(v->keyHeld(), v->keyDown(), v->keyUp());
    s.held[size_t(i)] = k.held;
    s.down[size_t(i)] = k.down;
    s.up[size_t(i)] = k.up;
  }
  // The mouse shoots and aims only while it looks (captured); a click that
  // gave the capture back shoots nothing.
  if (captured_ && !mobile_) {
    s.held[size_t(TpButton::Shot)] |= in.mouseButton(0) && !swallow_click_;
    s.held[size_t(TpButton::Aim)] |= in.mouseButton(1);
  }
  s.held[size_t(TpButton::Shot)] |= in.gamepadAxis(GamepadAxis::RightTrigger) > kTriggerPressed;
  s.held[size_t(TpButton::Aim)] |= in.gamepadAxis(GamepadAxis::LeftTrigger) > kTriggerPressed;
  // Edges also from sources that have none of their own (mouse, triggers).
  for (size_t i = 0; i < s.held.size(); ++i) {
    if (s.held[i] && !previous.held[i]) s.down[i] = true;
    if (!s.held[i] && previous.held[i]) s.up[i] = true;
  }

  // --- movement ---
  Vec2 move{keyAxis(in, {Key::D, Key::Right}, {Key::A, Key::Left}),
            keyAxis(in, {Key::W, Key::Up}, {Key::S, Key::Down})};
  // Sources are summed before the clamp: W with a half-pushed stick gives 1.5, cut to 1, and W
  // against a stick pulled fully back gives 0. Each axis is clamped alone, so W and D give (1, 1),
  // not a unit vector.
  move += stick(in, GamepadAxis::LeftX, GamepadAxis::LeftY, look.stick_dead_zone);
  if (const VirtualJoystick* j = world_.findObjectOfType<VirtualJoystick>()) move += j->value();
  auto onScreen = [&](const char* name) {
    const VirtualKey* v = onScreenKey(world_, name);
    return v && v->keyHeld() ? 1.0f : 0.0f;
  };
  move += Vec2{onScreen("RightButton") - onScreen("LeftButton"), onScreen("ForwardButton") - onScreen("BackButton")};
  move += held_move_;
  s.axes[size_t(TpAxis::MoveHorizontal)] = std::clamp(move.x, -1.0f, 1.0f);
  s.axes[size_t(TpAxis::MoveVertical)] = std::clamp(move.y, -1.0f, 1.0f);

  // --- look: degrees wanted this frame, then the axis that gives them ---
  const float dt = world_.time().deltaTime;
  Vec2 degrees{0.0f};  // yaw right, pitch up
  if (captured_ && !mobile_) {
    // A mouse delta is already this frame's movement, so it takes no dt, unlike the stick and held
    // turns below, which are rates per second.
    const Vec2 d = in.mouseDelta();
    degrees += Vec2{d.x, -d.y} * look.mouse_degrees_per_pixel;
  }
  const float width = float(std::max(1, world_.app().screenWidth()));
  // Both directions are divided by the width, so a drag of a tenth of it turns 30 degrees at the
  // default 300, sideways or upwards.
  for (const char* area : {"Touch", "ShotButton"})
    if (const TouchField* f = lookArea(world_, area)) degrees += f->dragThisFrame() / width * look.touch_degrees_per_width;
  degrees += stick(in, GamepadAxis::RightX, GamepadAxis::RightY, look.stick_dead_zone) * look.stick_degrees_per_second * dt;
  degrees += held_look_ * dt;
  // The pivot multiplies by dt squared, so this divides by it: at dt 0.02, 10 pixels at 0.15 want
  // 1.5 degrees, and 1.5 / (1000 x 0.0004) = 3.75. With dt near 0 the look axes stay at 0 and that
  // frame's movement is not carried over.
  if (dt > 1e-6f) {
    s.axes[size_t(TpAxis::RotateHorizontal)] = degrees.x / (kYawPerAxis * dt * dt);
    s.axes[size_t(TpAxis::RotateVertical)] = degrees.y / (kPitchPerAxis * dt * dt);
  }

  // --- raw mouse ---
  s.axes[size_t(TpAxis::MouseX)] = in.mouseDelta().x * kMouseAxisPerPixel;
  s.axes[size_t(TpAxis::MouseY)] = -in.mouseDelta().y * kMouseAxisPerPixel;
  s.axes[size_t(TpAxis::ScrollWheel)] = in.mouseWheel();
}

float ThirdPersonInput::axis(TpAxis a) const { return a < TpAxis::Count ? current().axes[size_t(a)] : 0.0f; }
bool ThirdPersonInput::held(TpButton b) const { return b < TpButton::Count && current().held[size_t(b)]; }
bool ThirdPersonInput::pressed(TpButton b) const { return b < TpButton::Count && current().down[size_t(b)]; }
bool ThirdPersonInput::released(TpButton b) const { return b < TpButton::Count && current().up[size_t(b)]; }

void ThirdPersonInput::updateCapture() {
  const Input& in = world_.input();
  swallow_click_ = false;
  if (captured_ && in.getKeyDown(Key::Escape)) freed_by_player_ = true;
  // A click on the game itself (not on a button) takes the pointer back.
  if (freed_by_player_ && !captured_ && in.mouseButtonDown(0) && !ui::pointAt(world_, in.mousePosition())) {
    freed_by_player_ = false;
    swallow_click_ = true;
  }
  // Time scale 0 releases the pointer without setting freed_by_player_, so capture returns by
  // itself once time runs and look is wanted; after Escape it takes a click. The click handled
  // above can already capture in this same call.
  const bool capture = look_wanted_ && !mobile_ && !freed_by_player_ && world_.time().timeScale > 0.0f;
  look_wanted_ = false;  // asked for again every frame by whoever wants it
  if (capture != captured_) {
    captured_ = capture;
    world_.app().setPointerCaptured(capture);
  }
}

void ThirdPersonInput::endFrame(World&) {
  current();  // keep the edges right also in frames nobody asked
  updateCapture();
}

// freed_by_player_ is kept, so a pointer freed with Escape stays free in the next scene until a
// click.
void ThirdPersonInput::sceneUnloading(World&) {
  look_wanted_ = false;
  if (captured_) {
    captured_ = false;
    world_.app().setPointerCaptured(false);
  }
}

ThirdPersonInput& thirdPersonInput(World& world) {
  if (ThirdPersonInput* existing = world.system<ThirdPersonInput>()) return *existing;
  return world.addSystem<ThirdPersonInput>(world);
}

}  // namespace engine::kits

/*
 * Merges on-screen buttons, keyboard, gamepad and tilt into the inputs of one bound car. Button
 * listeners and key polling fill two separate pedal arrays; report combines them and tells the
 * game's hooks about changes, while drive computes the steering and pedal values each frame.
 * SetNextCar binds another car and hands it to the rev counter and chase camera. Disabling the
 * component releases every control and leaves the car on its handbrake. The hooks sit in one store
 * shared by all instances.
 */
#include "engine/kits/car_player_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/car_chase_camera.h"
#include "engine/kits/car_physics_controller.h"
#include "engine/kits/panel_buttons.h"
#include "engine/kits/rev_counter.h"
#include "engine/ui/button.h"

namespace engine::kits {

ENGINE_REGISTER(CarPlayerControls) {
  t.field("driving_buttons", &CarPlayerControls::driving_buttons);
  t.field("camera", &CarPlayerControls::camera);
  t.field("touch_controls", &CarPlayerControls::touch_controls);
  t.field("horn", &CarPlayerControls::horn);
  t.field("rev_counter", &CarPlayerControls::rev_counter);
  t.field("car_name", &CarPlayerControls::car_name);
  t.field("steer_rate", &CarPlayerControls::steer_rate);
  t.field("steer_return_rate", &CarPlayerControls::steer_return_rate);
  t.field("tilt_gain", &CarPlayerControls::tilt_gain);
  t.field("stick_dead_zone", &CarPlayerControls::stick_dead_zone);
  t.method("SetNextCar", &CarPlayerControls::SetNextCar);
}

namespace {

CarControlHooks& hookStore() {
  static CarControlHooks hooks;  // function-local: safe from the game's static initialisers
  return hooks;
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A stick axis with its dead zone taken out and the rest rescaled to -1..1.
float stickValue(float v, float dead_zone) {
  // With a dead zone of 0.2, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, so the output starts
  // from zero at the edge instead of jumping. Capping the zone at 0.95 keeps the divisor above
  // zero.
  v = std::clamp(finiteOr(v, 0.0f), -1.0f, 1.0f);
  const float dz = std::clamp(dead_zone, 0.0f, 0.95f);
  const float a = std::abs(v);
  return a <= dz ? 0.0f : std::copysign((a - dz) / (1.0f - dz), v);
}

// Moves `value` towards `target` by at most `step`.
float approach(float value, float target, float step) {
  // Stops exactly on the target. The step must not be negative, which drive ensures by clamping
  // both the rate and the time.
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

}  // namespace

// Replaces the whole set, so a hook left empty in the new one is switched off; the code here tests
// each hook before calling it.
void CarPlayerControls::installHooks(CarControlHooks hooks) { hookStore() = std::move(hooks); }
const CarControlHooks& CarPlayerControls::hooks() { return hookStore(); }

// Binds the car named by car_name. If the lookup fails, the previous car is still released and
// car_ becomes null, which also takes the car away from the rev counter and turns the camera off.
void CarPlayerControls::SetNextCar() {
  Object* o = world().find(car_name);
  CarPhysicsController* next = o ? o->getComponent<CarPhysicsController>() : nullptr;
  if (!next) {
    Log::error(object().path() + ": CarPlayerControls.SetNextCar: no active object named '" + car_name +
               (o ? "' with a CarPhysicsController" : "'") + "; no car is driven");
  }
  CarPhysicsController* previous = car_.get();
  if (previous && previous != next) release(*previous);
  car_ = Handle<CarPhysicsController>(next);
  // Binding the same car again keeps its inputs. A new one starts from neutral with the handbrake
  // off, and the steering built up for the previous car is dropped so it does not carry over.
  if (next && next != previous) {
    next->throttle = next->brake = next->steer = 0.0f;
    next->handbrake = false;
    button_steer_ = 0.0f;
    tilt_.reset();
  }
  if (RevCounter* rev = rev_counter.get()) rev->car = car_;
  if (Object* cam = camera.get()) {
    if (auto* chase = cam->getComponent<CarChaseCamera>()) chase->target = ObjectRef(next ? next->gameObject() : nullptr);
  }
  applyCamera();
}

// The car keeps its inputs until they are written again, so one that is let go without this would
// drive on with its last throttle.
void CarPlayerControls::release(CarPhysicsController& car) {
  car.throttle = car.brake = car.steer = 0.0f;
  car.handbrake = true;
}

void CarPlayerControls::onCreate() {
  if (Object* buttons = driving_buttons.get()) {
    buttons->setName(std::string(kDrivingButtonsName));
    if (!rev_counter) rev_counter = Handle<RevCounter>(buttons->getComponentInChildren<RevCounter>(true));
  } else {
    Log::error(object().path() + ": CarPlayerControls.driving_buttons is not set; no on-screen driving controls");
  }
  if (RevCounter* rev = rev_counter.get()) {
    rev->car = car_;
    // The callback looks up the hook on each call and captures nothing, so hooks installed later
    // take effect and it does not depend on this component's lifetime.
    rev->on_update = [](float rpm) {
      if (const auto& f = hookStore().rpm) f(rpm);
    };
  }
  hookButtons();
  showTouchControls();
}

void CarPlayerControls::onEnable() {
  showTouchControls();
  applyCamera();
}

void CarPlayerControls::showTouchControls() {
  showOnTouchScreens(touch_controls.get(), world().app().mobile());
}

// drive calls this every frame, so the stored state reduces it to one press and one release.
void CarPlayerControls::pressHorn(bool down) {
  if (down == horn_down_) return;
  horn_down_ = down;
  holdLikeAFinger(horn.get() ? horn->getComponent<ui::Button>() : nullptr, down);
}

void CarPlayerControls::onDisable() {
  // The panel hidden (the player got out): nothing stays pressed, the car
  // stands with its handbrake on, and the car camera hands over.
  releaseAll();
  pressHorn(false);
  if (CarPhysicsController* c = car_.get()) release(*c);
  if (Object* cam = camera.get(); cam && cam->activeSelf()) cam->setActive(false);
}

// Walks the whole tree below driving_buttons and adds a Button where a matching object lacks one.
// Several objects may carry the same name; each gets its own entry for that pedal.
void CarPlayerControls::hookButtons() {
  Object* root = driving_buttons.get();
  if (!root) return;
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    for (Object* child : o->children()) stack.push_back(child);
    const auto named = std::find(kButtonNames.begin(), kButtonNames.end(), o->name());
    if (named == kButtonNames.end()) continue;
    // The position in kButtonNames becomes the Pedal value, so the two lists must keep the same
    // order.
    const Pedal pedal = Pedal(named - kButtonNames.begin());
    auto* button = o->getComponent<ui::Button>();
    if (!button) button = o->addComponent<ui::Button>();
    const size_t index = buttons_.size();
    buttons_.push_back({Handle<ui::Button>(button), pedal, false});
    // The listeners hold a handle, so an event arriving after this component is gone does nothing.
    // They keep an index rather than a pointer because buttons_ may reallocate as it grows.
    const Handle<CarPlayerControls> self(this);
    button->addListener(ui::ButtonEvent::Enter, [self, index] {
      if (CarPlayerControls* c = self.get()) c->setButton(index, true);
    });
    button->addListener(ui::ButtonEvent::Exit, [self, index] {
      if (CarPlayerControls* c = self.get()) c->setButton(index, false);
    });
  }
}

void CarPlayerControls::setButton(size_t index, bool down) {
  if (index >= buttons_.size()) return;
  buttons_[index].held = down;
  const Pedal p = buttons_[index].pedal;
  bool any = false;
  // Checks every button of the pedal, so letting go of one does not release a pedal that another
  // still holds.
  for (const HookedButton& b : buttons_) any = any || (b.pedal == p && b.held);
  screen_[size_t(p)] = any;
  report();  // at once: a tap within one frame still starts and stops
}

// Both sources are cleared before the single report, so the hooks see one change from held to
// released.
void CarPlayerControls::releaseAll() {
  for (HookedButton& b : buttons_) b.held = false;
  screen_.fill(false);
  keys_.fill(false);
  report();
}

// A pedal counts as held if either source holds it, so passing from finger to key without a gap
// causes no event.
void CarPlayerControls::report() {
  std::array<bool, size_t(Pedal::Count)> now{};
  for (size_t i = 0; i < now.size(); ++i) now[i] = screen_[i] || keys_[i];
  const auto& h = hookStore();
  const auto changed = [&](Pedal p) { return now[size_t(p)] != held_[size_t(p)]; };
  const bool steer_changed = changed(Pedal::Right) || changed(Pedal::Left);
  const bool accel_changed = changed(Pedal::Accelerator);
  const bool brake_changed = changed(Pedal::Brake);
  // Stored after the comparisons, which need the old state, and before the hooks run, so a hook
  // that leads back here finds the new state and does not report the same change twice.
  held_ = now;
  if (steer_changed && h.steer_buttons)
    h.steer_buttons(int(held(Pedal::Right)) - int(held(Pedal::Left)));
  if (accel_changed) {
    const auto& f = held(Pedal::Accelerator) ? h.accelerator_entered : h.accelerator_left;
    if (f) f();
  }
  if (brake_changed && h.braking) h.braking(held(Pedal::Brake));
}

void CarPlayerControls::applyCamera() {
  Object* cam = camera.get();
  if (!cam) return;
  // Called every frame, so the camera follows the binding even when the car disappears without
  // SetNextCar; setActive is called just when the state differs.
  const bool want = isActiveAndEnabled() && car_.get() != nullptr;
  if (cam->activeSelf() != want) cam->setActive(want);
}

void CarPlayerControls::update() {
  if (Object* buttons = driving_buttons.get(); buttons && buttons->name() != kDrivingButtonsName)
    buttons->setName(std::string(kDrivingButtonsName));
  // A button hidden under a held finger (the control set switched) gets no
  // leave event from the interface: let it go here.
  for (size_t i = 0; i < buttons_.size(); ++i) {
    ui::Button* b = buttons_[i].button.get();
    // A button that no longer exists is released too. This runs before drive, so the car does not
    // get another frame of a stuck pedal.
    if (buttons_[i].held && (!b || !b->isActiveAndEnabled())) setButton(i, false);
  }
  showTouchControls();
  applyCamera();
  drive(time().deltaTime);
}

void CarPlayerControls::drive(float dt) {
  const auto& h = hookStore();
  // Without hooks the scheme is 0 and the sensibility 1. Scheme 1 steers by tilt and ignores the
  // on-screen arrows.
  const int scheme = h.control_scheme ? h.control_scheme() : 0;
  const float sensibility = std::clamp(finiteOr(h.sensibility ? h.sensibility() : 1.0f, 1.0f), 0.0f, 10.0f);
  CarPhysicsController* c = car_.get();
  const Input& in = world().input();

  // Keys and the gamepad only while a car is bound. A trigger pressed past
  // half way counts as its pedal held for the game (brake lights, pops).
  const bool keys = c != nullptr;
  const float trigger_throttle =
      keys ? std::clamp(finiteOr(in.gamepadAxis(GamepadAxis::RightTrigger), 0.0f), 0.0f, 1.0f) : 0.0f;
  const float trigger_brake =
      keys ? std::clamp(finiteOr(in.gamepadAxis(GamepadAxis::LeftTrigger), 0.0f), 0.0f, 1.0f) : 0.0f;
  const bool key_throttle = keys && (in.getKey(Key::W) || in.getKey(Key::Up));
  const bool key_brake = keys && (in.getKey(Key::S) || in.getKey(Key::Down));
  keys_[size_t(Pedal::Right)] = keys && (in.getKey(Key::D) || in.getKey(Key::Right));
  keys_[size_t(Pedal::Left)] = keys && (in.getKey(Key::A) || in.getKey(Key::Left));
  keys_[size_t(Pedal::Accelerator)] = key_throttle || trigger_throttle > 0.5f;
  keys_[size_t(Pedal::Brake)] = key_brake || trigger_brake > 0.5f;
  // With no car bound, `keys` is false: the horn is let go, and the report that follows releases
  // any pedal held by key or trigger.
  pressHorn(keys && (in.getKey(Key::H) || in.gamepadButton(GamepadButton::Y)));
  report();

  // The steering buttons count in the button scheme; the keys in both.
  const bool arrows = scheme != 1;
  const int right = int(keys_[size_t(Pedal::Right)] || (arrows && screen_[size_t(Pedal::Right)]));
  const int left = int(keys_[size_t(Pedal::Left)] || (arrows && screen_[size_t(Pedal::Left)]));
  const float target = float(right - left);
  // Steering back uses the return rate until the value reaches zero: from 0.5 with left held, it
  // moves at steer_return_rate down to 0 and at steer_rate from there to -1.
  const bool returning = target == 0.0f || target * button_steer_ < 0.0f;
  const float rate = std::max(0.0f, returning ? steer_return_rate : steer_rate);
  button_steer_ = approach(button_steer_, target, rate * std::max(0.0f, dt));
  tilt_.update(in, dt);

  float steer = button_steer_;
  if (keys) steer += stickValue(in.gamepadAxis(GamepadAxis::LeftX), stick_dead_zone);
  if (scheme == 1) steer += tilt_gain * tilt_.value();
  // Stored unclamped and before the early return, so it stays current even with no car bound.
  requested_steer_ = steer * sensibility;
  if (!c) return;

  // Uses the key itself, not keys_, which also contains the half-way trigger test; otherwise a
  // trigger at 0.6 would jump to full throttle. As it is, the car gets 0.6, and a button or key
  // gives 1.
  const bool screen_throttle = screen_[size_t(Pedal::Accelerator)] || key_throttle;
  const bool screen_brake = screen_[size_t(Pedal::Brake)] || key_brake;
  c->throttle = std::max(screen_throttle ? 1.0f : 0.0f, trigger_throttle);
  c->brake = std::max(screen_brake ? 1.0f : 0.0f, trigger_brake);
  c->steer = std::clamp(requested_steer_, -1.0f, 1.0f);
  c->handbrake = in.getKey(Key::Space) || in.gamepadButton(GamepadButton::X);
}

}  // namespace engine::kits

/*
 * Builds a motorbike from scene data and, separately, feeds the player's input to whichever bike
 * is being ridden. The two halves meet in the controller's `rider`: building assigns it, and the
 * controls pick a bike by whether that object is shown. Button listeners only set held flags; the
 * per-frame update merges them with keys, gamepad and tilt and writes the result to the bike.
 * Steering scheme and sensitivity come from one process-wide hook, read again every frame.
 */
#include "engine/kits/drivable_motorbike.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/file_system.h"
#include "engine/core/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/kits/moto_camera.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/kits/panel_buttons.h"
#include "engine/render/content/vehicles.h"
#include "engine/ui/button.h"

namespace engine::kits {

// The quoted names are the keys used in scene data, so renaming one breaks the scenes that set it.
ENGINE_REGISTER(DrivableMotorbike) {
  t.field("model", &DrivableMotorbike::model);
  t.field("tuning_file", &DrivableMotorbike::tuning_file);
  t.field("tuning_section", &DrivableMotorbike::tuning_section);
  t.field("rider", &DrivableMotorbike::rider);
}

ENGINE_REGISTER(MotorbikeControls) {
  t.field("throttle_button", &MotorbikeControls::throttle_button);
  t.field("brake_button", &MotorbikeControls::brake_button);
  t.field("left_button", &MotorbikeControls::left_button);
  t.field("right_button", &MotorbikeControls::right_button);
  t.field("steer_buttons", &MotorbikeControls::steer_buttons);
  t.field("camera_name", &MotorbikeControls::camera_name);
  t.field("touch_controls", &MotorbikeControls::touch_controls);
  t.field("horn_button", &MotorbikeControls::horn_button);
  t.field("keyboard", &MotorbikeControls::keyboard);
  t.field("stick_dead_zone", &MotorbikeControls::stick_dead_zone);
}

// --- DrivableMotorbike -------------------------------------------------------

MotorbikePhysicsController* DrivableMotorbike::controller() const { return controller_.get(); }

bool DrivableMotorbike::build() {
  // The controller is held by a handle, so a repeated call reports whether the bike built the
  // first time still exists.
  if (built_) return controller_.get() != nullptr;
  built_ = true;
  const VehicleSpec* spec = findVehicle(model);
  if (!spec || spec->kind != VehicleKind::Motorbike) {
    Log::error("DrivableMotorbike on '" + object().path() + "', field 'model': " +
               (spec ? "\"" + model + "\" is not a motorbike" : "unknown model \"" + model + "\""));
    return false;
  }
  MotorbikeTuning tuning;
  // An empty name skips the file, and the bike keeps the default-constructed tuning.
  if (!tuning_file.empty()) {
    const WorldOptions& options = world().options();
    FileSystem& fs = options.file_system ? *options.file_system : FileSystem::real();
    std::string error;
    if (!loadMotorbikeTuning(fs, (options.assets_dir / tuning_file).string(), tuning_section, tuning, error))
      Log::error(error + " (" + object().path() + ", DrivableMotorbike field 'tuning_file': the bike rides on the built-in tuning)");
  }
  MotorbikePhysicsController* c = buildMotorbikeParts(world(), object(), *spec, tuning);
  // A rider that fails a check costs only the rider: the bike is already built and build still
  // returns true. The assignment matters beyond looks, because isRidden reads this reference to
  // tell whether the controls may take the bike.
  if (Object* r = rider.get()) {
    if (!r->isChildOf(&object()))
      Log::error("DrivableMotorbike on '" + object().path() + "', field 'rider': '" + r->path() +
                 "' is not under the bike; it rides without one");
    else if (!r->getComponent<MotorbikeRider>())
      Log::error("DrivableMotorbike on '" + object().path() + "', field 'rider': '" + r->path() +
                 "' has no MotorbikeRider; it rides without one");
    else
      c->rider = r;
  }
  controller_ = c;
  return true;
}

void DrivableMotorbike::onCreate() { build(); }

// --- settings hook -----------------------------------------------------------

namespace {
MotorbikeSettingsHook& settingsHook() {
  // Created on first use, so the hook can be installed at any point of start-up; until then it is
  // empty and the defaults apply.
  static MotorbikeSettingsHook hook;
  return hook;
}
}  // namespace

void setMotorbikeSettingsHook(MotorbikeSettingsHook hook) { settingsHook() = std::move(hook); }

MotorbikeControlSettings motorbikeControlSettings() {
  const MotorbikeSettingsHook& hook = settingsHook();
  MotorbikeControlSettings s = hook ? hook() : MotorbikeControlSettings{};
  // Settings come from saved preferences: a damaged value steers like the default.
  s.control = s.control == 1 ? 1 : 0;
  // A sensitivity of -2 or NaN becomes 1, while 0 is accepted as it is and there is no upper
  // limit. Likewise a control value of 7 has just become 0.
  if (!std::isfinite(s.sensibility) || s.sensibility < 0.0f) s.sensibility = 1.0f;
  return s;
}

bool isRidden(const MotorbikePhysicsController& bike) {
  // A hidden parent counts as well: the rider need not be switched off itself for the bike to be
  // free.
  const Object* r = bike.rider.get();
  return r && r->activeInHierarchy();
}

// --- MotorbikeControls ---------------------------------------------------------

void MotorbikeControls::listen(const ObjectRef& button, const char* field, bool MotorbikeControls::*held) {
  // An unset field is skipped without an error. `held` points to the member flag to switch, which
  // lets one function serve all four buttons.
  Object* o = button.get();
  if (!o) return;
  auto* b = o->getComponent<ui::Button>();
  if (!b) {
    Log::error("MotorbikeControls on '" + object().path() + "', field '" + field + "': '" + o->path() +
               "' has no Button");
    return;
  }
  // The button may outlive these controls: the listeners check through a handle.
  const Handle<MotorbikeControls> self(this);
  b->addListener(ui::ButtonEvent::Enter, [self, held] {
    if (MotorbikeControls* c = self.get()) c->*held = true;
  });
  b->addListener(ui::ButtonEvent::Exit, [self, held] {
    if (MotorbikeControls* c = self.get()) c->*held = false;
  });
}

void MotorbikeControls::onStart() {
  // Each call adds listeners without looking for earlier ones, so running this again would double
  // them.
  listen(throttle_button, "throttle_button", &MotorbikeControls::throttle_held_);
  listen(brake_button, "brake_button", &MotorbikeControls::brake_held_);
  listen(left_button, "left_button", &MotorbikeControls::left_held_);
  listen(right_button, "right_button", &MotorbikeControls::right_held_);
}

MotorbikePhysicsController* MotorbikeControls::bound() const { return bike_.get(); }

MotorbikePhysicsController* MotorbikeControls::findRidden() const {
  // With several ridden bikes the first one listed wins, and update then keeps it for as long as
  // it is ridden.
  for (MotorbikePhysicsController* b : world().findObjectsOfType<MotorbikePhysicsController>())
    if (isRidden(*b)) return b;
  return nullptr;
}

void MotorbikeControls::release() {
  if (MotorbikePhysicsController* b = bike_.get()) {
    // The inputs keep their last values once update stops writing them, so they are reset here.
    // The rear brake stays on until the bike is bound again and update overwrites it.
    b->throttle = 0.0f;
    b->brake = 0.0f;
    b->rear_brake = 1.0f;  // the rear alone: it holds the bike and never backs it up
    b->steer_input = 0.0f;
    b->tilt = 0.0f;
  }
  bike_ = nullptr;
}

void MotorbikeControls::showTouchControls() {
  showOnTouchScreens(touch_controls.get(), world().app().mobile());
}

void MotorbikeControls::pressHorn(bool down) {
  // Passes on changes only: a horn key held for 60 frames gives one press, and letting go gives
  // one release.
  if (down == horn_down_) return;
  horn_down_ = down;
  Object* o = horn_button.get();
  holdLikeAFinger(o ? o->getComponent<ui::Button>() : nullptr, down);
}

void MotorbikeControls::update() {
  const MotorbikeControlSettings settings = motorbikeControlSettings();
  showTouchControls();
  // Updated even with no bike bound, so the tilt is current on the first frame of a ride.
  tilt_.update(input(), time().deltaTime);
  if (Object* s = steer_buttons.get(); s && s->activeSelf() != (settings.control == 0))
    s->setActive(settings.control == 0);

  MotorbikePhysicsController* b = bike_.get();
  // Letting go comes before the search, so a change of bikes takes one frame: the old one is
  // braked and the new one is driven in the same update.
  if (b && !isRidden(*b)) {
    release();
    b = nullptr;
  }
  if (!b) {
    b = findRidden();
    bike_ = b;
  }
  if (!b) return;
  aimCamera(*b);

  float throttle = throttle_held_ ? 1.0f : 0.0f;
  float brake = brake_held_ ? 1.0f : 0.0f;
  float rear = 0.0f;
  // Both buttons together cancel to 0. Keys and stick add to this sum, so the right button with D
  // gives 2, which the clamp below cuts to 1, and D with the stick at -0.4 gives 0.6.
  float steer = (right_held_ ? 1.0f : 0.0f) - (left_held_ ? 1.0f : 0.0f);
  if (keyboard) {
    const Input& in = input();
    if (in.getKey(Key::W) || in.getKey(Key::Up)) throttle = 1.0f;
    if (in.getKey(Key::S) || in.getKey(Key::Down)) brake = 1.0f;
    if (in.getKey(Key::Space)) rear = 1.0f;
    if (in.getKey(Key::D) || in.getKey(Key::Right)) steer += 1.0f;
    if (in.getKey(Key::A) || in.getKey(Key::Left)) steer -= 1.0f;
    // The stronger source wins: a trigger at 0.3 gives 0.3 alone but changes nothing while W is
    // held.
    throttle = std::max(throttle, std::clamp(in.gamepadAxis(GamepadAxis::RightTrigger), 0.0f, 1.0f));
    brake = std::max(brake, std::clamp(in.gamepadAxis(GamepadAxis::LeftTrigger), 0.0f, 1.0f));
    pressHorn(in.getKey(Key::H) || in.gamepadButton(GamepadButton::Y));
    const float stick = in.gamepadAxis(GamepadAxis::LeftX);
    // Past the dead zone the stick counts in full, not rescaled: with 0.15, a reading of 0.1 is
    // dropped and 0.2 steers by 0.2. A NaN has to be stopped here, since std::clamp would let it
    // through to the bike.
    if (std::isfinite(stick) && std::abs(stick) > stick_dead_zone) steer += stick;
  }
  b->throttle = throttle;
  b->brake = brake;
  b->rear_brake = rear;
  b->steer_input = std::clamp(steer, -1.0f, 1.0f);
  // Sent under both schemes; `control` tells the bike which steering to follow.
  b->tilt = tilt_.value();
  b->control = settings.control;
  b->sensibility = settings.sensibility;
}

void MotorbikeControls::aimCamera(MotorbikePhysicsController& b) {
  if (camera_name.empty()) return;
  Object* o = world().find(camera_name);
  auto* cam = o ? o->getComponent<MotoCamera>() : nullptr;
  // Called every frame, so this early return limits the snap to the frame in which the target
  // changes.
  if (!cam || cam->target.get() == &b.object()) return;
  cam->target = &b.object();
  cam->snap();
}

void MotorbikeControls::onDisable() {
  release();
  pressHorn(false);
  // A finger still on a button when the panel closes may never report leaving; without this reset
  // the throttle could still count as held when the panel opens again.
  throttle_held_ = brake_held_ = left_held_ = right_held_ = false;
}

}  // namespace engine::kits

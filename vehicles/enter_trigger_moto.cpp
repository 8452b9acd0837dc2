#include "vehicles/enter_trigger_moto.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/kits/motorbike_physics_controller.h"
#include "engine/kits/motorbike_rider.h"
#include "engine/physics/collider.h"
#include "state/game_names.h"
#include "vehicles/buttons_controller.h"

ENGINE_REGISTER(Enter_Trigger_Moto) {
  t.field("player", &Enter_Trigger_Moto::player);
  t.field("animation_enter_moto", &Enter_Trigger_Moto::animation_enter_moto);
  t.field("animation_exit_moto", &Enter_Trigger_Moto::animation_exit_moto);
  t.field("rider", &Enter_Trigger_Moto::rider);
}

namespace {
// Entries of the player into any bike volume, counted in the process: the
// latest entry names the bike the player is at when two volumes overlap.
uint64_t next_entry_stamp = 0;

void setActive(const engine::ObjectRef& ref, bool active) {
  if (engine::Object* o = ref.get()) o->setActive(active);
}
}  // namespace

engine::Object* Enter_Trigger_Moto::riderObject() {
  if (!rider.get())
    if (auto* bike = object().getComponentInParent<engine::kits::MotorbikePhysicsController>())
      rider = bike->rider;
  return rider.get();
}

void Enter_Trigger_Moto::onCreate() {
  // The bike's own builder may run after this volume's creation; the rider
  // is then hidden when first active, still before the first frame.
  if (engine::Object* r = riderObject()) r->setActive(false);
  entering_exiting_moto = false;
}

void Enter_Trigger_Moto::onStart() {
  if (engine::Object* r = riderObject(); r && !ridden_) r->setActive(false);
  // A bike placed while the player stands at another one keeps that one's
  // button.
  if (!holder()) player_on_trigger = false;
}

void Enter_Trigger_Moto::rename(std::string_view name) {
  if (engine::Object* top = object().root()) top->setName(std::string(name));
}

void Enter_Trigger_Moto::onTriggerEnter(const engine::TriggerContact& c) {
  if (c.self && c.self->gameObject() != &object()) return;  // another collider of the bike
  if (!c.other_object || c.other_object->name() != kPlayerName) return;
  player_on_trigger = true;
  player = c.other_object;
  player_inside_ = true;
  entered_stamp_ = ++next_entry_stamp;
  rename(objname::kCarDriving);
}

void Enter_Trigger_Moto::onTriggerExit(const engine::TriggerContact& c) {
  if (c.self && c.self->gameObject() != &object()) return;
  if (!c.other_object || c.other_object->name() != kPlayerName) return;
  player_inside_ = false;
  // Out of this bike's volume, perhaps still inside another's beside it.
  player_on_trigger = holder() != nullptr;
  rename(objname::kCarIdle);
}

Enter_Trigger_Moto* Enter_Trigger_Moto::holder() const {
  Enter_Trigger_Moto* best = nullptr;
  for (Enter_Trigger_Moto* b : world().findObjectsOfType<Enter_Trigger_Moto>()) {
    if (b->ridden_) return b;
    if (b->player_inside_ && (!best || b->entered_stamp_ > best->entered_stamp_)) best = b;
  }
  return best;
}

void Enter_Trigger_Moto::update() {
  if (!enter_animation && !exit_animation) return;
  Enter_Trigger_Moto* at = holder();
  if (enter_animation && (at == this || !at)) {
    enter_animation = false;
    if (at == this) startSequence(Enter_Animation(), "Enter_Animation");
    else engine::Log::info("Enter_Trigger_Moto: a mounting request with the player at no motorbike is dropped");
  }
  if (exit_animation && (at == this || !at || !at->ridden_)) {
    exit_animation = false;
    if (at == this && ridden_) startSequence(Exit_Animation(), "Exit_Animation");
    else engine::Log::info("Enter_Trigger_Moto: a dismounting request with no motorbike ridden is dropped");
  }
}

void Enter_Trigger_Moto::showRider() {
  engine::Object* r = riderObject();
  if (!r) return;
  r->setActive(true);
  // A rider thrown off in a crash lies where it fell: getting on again
  // stands the bike up and seats the rider.
  if (auto* seat = r->getComponent<engine::kits::MotorbikeRider>(); seat && seat->thrown()) {
    if (auto* bike = seat->bike()) bike->recover();
    else seat->reseat();
  }
}

engine::Sequence Enter_Trigger_Moto::Enter_Animation() {
  if (!entering_exiting_moto) {
    entering_exiting_moto = true;
    player_on_trigger = false;  // the button hides
    ridden_ = true;
    if (engine::Object* p = player.get()) hang(*p);
    setActive(animation_enter_moto, true);
    co_await engine::wait(kAnimationTime);
    setActive(animation_enter_moto, false);
    showRider();
  }
  co_await engine::wait(kSettleTime);
  entering_exiting_moto = false;
  player_on_trigger = true;  // the button shows again, now to dismount
}

engine::Sequence Enter_Trigger_Moto::Exit_Animation() {
  if (!entering_exiting_moto) {
    entering_exiting_moto = true;
    player_on_trigger = false;
    if (engine::Object* r = riderObject()) r->setActive(false);
    setActive(animation_exit_moto, true);
    co_await engine::wait(kAnimationTime);
    setActive(animation_exit_moto, false);
    follow();
    if (engine::Object* p = player.get()) {
      p->setActive(true);
      p->setEulerAngles({0.0f, p->eulerAngles().y, 0.0f});
    }
    ridden_ = false;
  }
  co_await engine::wait(kSettleTime);
  entering_exiting_moto = false;
  player_on_trigger = true;
}

void Enter_Trigger_Moto::hang(engine::Object& p) {
  if (p.parent()) p.setParent(nullptr, true);
  hung_position_ = object().inverseTransformPoint(p.position());
  hung_rotation_ = glm::inverse(object().rotation()) * p.rotation();
  p.setActive(false);
}

void Enter_Trigger_Moto::follow() {
  engine::Object* p = player.get();
  if (!ridden_ || !p || p->activeSelf()) return;
  p->setPositionAndRotation(object().transformPoint(hung_position_), object().rotation() * hung_rotation_);
}

void Enter_Trigger_Moto::lateUpdate() { follow(); }

void Enter_Trigger_Moto::standBeside() {
  follow();
  ridden_ = false;
  player_inside_ = false;
  if (engine::Object* r = riderObject()) r->setActive(false);
  engine::Object* p = player.get();
  if (p && !p->activeSelf()) {
    const engine::Object& bike = object().root() ? *object().root() : object();
    engine::Vec3 ahead = bike.forward();
    ahead.y = 0.0f;
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : engine::kForward;
    const engine::Vec3 right = glm::cross(engine::kUp, ahead);
    // Where it got on, kept clear of the bike's line (left when it stood on
    // it) and within a metre of its middle along it; on the bike's ground.
    const engine::Vec3 from_bike = p->position() - bike.position();
    float side = glm::dot(from_bike, right);
    if (std::abs(side) < 0.9f) side = side > 0.0f ? 0.9f : -0.9f;
    side = std::clamp(side, -2.0f, 2.0f);
    const float along = std::clamp(glm::dot(from_bike, ahead), -1.0f, 1.0f);
    engine::Vec3 at = bike.position() + right * side + ahead * along;
    at.y = bike.position().y;
    p->setPositionAndRotation(at, glm::angleAxis(std::atan2(ahead.x, ahead.z), engine::kUp));
    p->setActive(true);
  }
  if (Buttons_Controller::driving_moto) Buttons_Controller::exit_moto = true;
  player_on_trigger = holder() != nullptr;
}

void Enter_Trigger_Moto::onDisable() {
  // Its sequences stop with the object: nothing stays half-way busy.
  entering_exiting_moto = false;
  // Taken away with the player on it (or getting on or off): the player is
  // put back on its feet beside it, on foot again.
  if (ridden_) {
    standBeside();
    return;
  }
  // A bike taken away while the player stands at it: nobody mounts it.
  if (player_inside_ && !ridden_) {
    player_inside_ = false;
    if (!holder()) player_on_trigger = false;
  }
}

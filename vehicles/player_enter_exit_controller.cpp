#include "vehicles/player_enter_exit_controller.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/scene_names.h"
#include "state/game_names.h"
#include "vehicles/steering_wheel.h"

ENGINE_REGISTER(Player_EnterExit_Controller) {
  t.field("player", &Player_EnterExit_Controller::player);
  t.field("player_enter", &Player_EnterExit_Controller::player_enter);
  t.field("player_driving", &Player_EnterExit_Controller::player_driving);
  t.field("player_exit", &Player_EnterExit_Controller::player_exit);
  t.field("driver_inside", &Player_EnterExit_Controller::driver_inside);
  t.field("door_left", &Player_EnterExit_Controller::door_left);
  t.field("audio_open", &Player_EnterExit_Controller::audio_open);
  t.field("audio_close", &Player_EnterExit_Controller::audio_close);
  t.field("audio_scream_short_male", &Player_EnterExit_Controller::audio_scream_short_male);
  t.field("enter_car", &Player_EnterExit_Controller::enter_car);
  t.field("exit_car", &Player_EnterExit_Controller::exit_car);
}

namespace {

constexpr const char* kOpenClose = "OpenClose";
constexpr const char* kDriverInside = "driver_inside";
constexpr const char* kTurnRight = "turn_right";
constexpr const char* kTurnLeft = "turn_left";

// The driver models carry their Animator on their own object or just below.
engine::anim::Animator* animatorOf(const engine::ObjectRef& ref) {
  engine::Object* o = ref.get();
  if (!o) return nullptr;
  if (auto* a = o->getComponent<engine::anim::Animator>()) return a;
  return o->getComponentInChildren<engine::anim::Animator>(true);
}

void setBool(const engine::ObjectRef& ref, const char* parameter, bool value) {
  if (engine::anim::Animator* a = animatorOf(ref)) a->setBool(parameter, value);
}

void setActive(const engine::ObjectRef& ref, bool active) {
  if (engine::Object* o = ref.get()) o->setActive(active);
}

}  // namespace

void Player_EnterExit_Controller::onCreate() {
  _scene = world().sceneName();
  // The getting-in and getting-out clips carry their model by root motion
  // (0.75 m between the door and the seat): each showing starts from here.
  for (size_t i = 0; i < 3; ++i)
    if (engine::Object* m = models()[i]->get()) rest_[i] = {m->localPosition(), m->localRotation()};
}

void Player_EnterExit_Controller::show(const engine::ObjectRef& model) {
  engine::Object* m = model.get();
  if (!m) return;
  for (size_t i = 0; i < 3; ++i)
    if (models()[i]->get() == m) {
      m->setLocalPosition(rest_[i].position);
      m->setLocalRotation(rest_[i].rotation);
    }
  m->setActive(true);
}

// Deactivation stops the sequences halfway.
void Player_EnterExit_Controller::onEnable() { entering_ = exiting_ = false; }

void Player_EnterExit_Controller::update() {
  // The showroom's cars only stand on show.
  if (_scene == scene::kVehicleSelection) return;
  if (!player.get())
    if (engine::Object* p = world().find(objname::kPlayer)) player = engine::ObjectRef(p);
  // The exit is asked for twice per press (by the button and by the mode
  // switch's sequence, maybe a frame apart): one getting out per press.
  if (enter_car) {
    enter_car = false;
    if (!entering_) startSequence(Enter_Car(), "Enter_Car");
  }
  if (exit_car) {
    exit_car = false;
    if (!exiting_) startSequence(Exit_Car(), "Exit_Car");
  }
  if (engine::Object* driver = player_driving.get(); driver && driver->activeInHierarchy()) {
    setBool(player_driving, kTurnRight, SteeringWheel::steer == 1);
    setBool(player_driving, kTurnLeft, SteeringWheel::steer == -1);
  }
}

void Player_EnterExit_Controller::setDoor(const char* parameter, bool value) {
  if (engine::anim::Animator* door = door_left.get()) door->setBool(parameter, value);
}

void Player_EnterExit_Controller::play(const engine::Handle<engine::AudioSource>& source) {
  if (engine::AudioSource* s = source.get()) s->play();
}

engine::Sequence Player_EnterExit_Controller::Enter_Car() {
  entering_ = true;
  if (engine::Object* p = player.get()) {
    p->setActive(false);
    p->setParent(object().parent(), true);
  }
  show(player_enter);
  if (driver_inside) setBool(player_enter, kDriverInside, true);
  setActive(player_exit, false);
  setDoor(kOpenClose, true);
  play(audio_open);
  if (driver_inside) {
    // The traffic driver sees the seat empty from this frame on.
    driver_inside = false;
    setDoor(kDriverInside, true);
    if (audio_scream_short_male)
      world().instantiate(audio_scream_short_male, object().position(), object().rotation());
    co_await engine::wait(kPullOutTime);
    setDoor(kDriverInside, false);
    setBool(player_enter, kDriverInside, false);
  } else {
    co_await engine::wait(kDoorOpenTime);
  }
  setActive(player_enter, false);
  show(player_driving);
  play(audio_close);
  entering_ = false;
  co_await engine::wait(kDoorCloseDelay);
  setDoor(kOpenClose, false);
}

engine::Sequence Player_EnterExit_Controller::Exit_Car() {
  exiting_ = true;
  setActive(player_driving, false);
  show(player_exit);
  setDoor(kOpenClose, true);
  play(audio_open);
  co_await engine::wait(kExitTime);
  setActive(player_exit, false);
  if (engine::Object* p = player.get()) {
    // Off the car first, so the character's body comes back on its own and
    // not among the car's colliders; upright, keeping the heading it turned
    // through with the car.
    p->setParent(nullptr, true);
    p->setEulerAngles(engine::Vec3(0.0f, p->eulerAngles().y, 0.0f));
    p->setActive(true);
  }
  setDoor(kOpenClose, false);
  play(audio_close);
  exiting_ = false;
}

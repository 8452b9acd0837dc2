/*
 * Switches the player between walking, car and motorbike. Requests arrive as flags; update clears
 * each one and starts its sequence, which switches panels and cameras and sets the shared mode
 * flags that Button_EnterExit reads. Car changes take time, so car_mode_ marks the whole span from
 * getting in to having got out, while motorbike changes finish without a wait.
 */
#include "vehicles/buttons_controller.h"

#include "engine/core/log.h"
#include "engine/core/message.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "frontend/music_player.h"
#include "state/game_names.h"
#include "vehicles/enter_trigger_moto.h"
#include "vehicles/player_enter_exit_controller.h"

ENGINE_REGISTER(Buttons_Controller) {
  t.field("buttons_on_foot", &Buttons_Controller::buttons_on_foot);
  t.field("buttons_car", &Buttons_Controller::buttons_car);
  t.field("buttons_moto", &Buttons_Controller::buttons_moto);
  t.field("camera_on_foot", &Buttons_Controller::camera_on_foot);
  t.field("camera_moto", &Buttons_Controller::camera_moto);
  t.field("buttons_driving", &Buttons_Controller::buttons_driving);
  t.field("button_enter_car", &Buttons_Controller::button_enter_car);
  t.field("button_enter_moto", &Buttons_Controller::button_enter_moto);
  t.field("enter_car", &Buttons_Controller::enter_car);
  t.field("exit_car", &Buttons_Controller::exit_car);
}

namespace {

// Acts only when the object's own active flag differs, so the calls update makes every frame do
// not repeat a switch. An empty reference is skipped.
void setActive(const engine::ObjectRef& ref, bool active) {
  if (engine::Object* o = ref.get(); o && o->activeSelf() != active) o->setActive(active);
}

}  // namespace

void Buttons_Controller::onCreate() {
  // A city starts on foot; the car and motorbike last recorded are kept.
  driving_car = false;
  driving_moto = false;
  player_on_spot = false;
  enter_car = false;
  exit_car = false;
  // The menu music fades out in the city.
  MusicPlayer::can_play_music = false;
  setActive(buttons_driving, true);
  startSequence(Buttons_Driving_Adjust(), "Buttons_Driving_Adjust");
}

engine::Sequence Buttons_Controller::Buttons_Driving_Adjust() {
  setActive(buttons_driving, false);
  co_await engine::wait(kDrivingLookupDelay);
  refreshButtonsDriving();
}

void Buttons_Controller::refreshButtonsDriving() {
  // Only active objects are found: when the panel is already hidden the
  // reference held is the one to keep.
  if (engine::Object* found = world().find(objname::kButtonsDriving)) buttons_driving = engine::ObjectRef(found);
  setActive(buttons_driving, false);
}

void Buttons_Controller::update() {
  // Each request is cleared before its sequence starts, so one press starts one run and not
  // another in every following frame.
  if (enter_car) {
    enter_car = false;
    startSequence(Enter_Car(), "Enter_Car");
  }
  if (exit_car) {
    exit_car = false;
    startSequence(Exit_Car(), "Exit_Car");
  }
  setActive(button_enter_car, player_on_spot && !driving_moto);
  // Uses inCar() and not driving_car alone, which is still false during the 0.8 s of getting in.
  setActive(button_enter_moto, Enter_Trigger_Moto::player_on_trigger && !inCar());
  if (enter_moto) {
    enter_moto = false;
    Enter_Trigger_Moto::enter_animation = true;
    startSequence(Enter_Moto(), "Enter_Moto");
  }
  if (exit_moto) {
    exit_moto = false;
    Enter_Trigger_Moto::exit_animation = true;
    startSequence(Exit_Moto(), "Exit_Moto");
  }
}

void Buttons_Controller::sendSetNextCar() {
  engine::Object* panel = buttons_car.get();
  if (!panel) {
    // The error is logged once for each controller; later entries skip the message without logging
    // again.
    if (!reported_no_car_panel_)
      engine::Log::error(object().path() + ": Buttons_Controller: buttons_car is not set; "
                                           "no car controls take the car");
    reported_no_car_panel_ = true;
    return;
  }
  panel->sendMessage(msg::kSetNextCar, {}, engine::MessageMode::Required);
}

engine::Sequence Buttons_Controller::Enter_Car() {
  engine::Object* car = car_player_is_driving.get();
  // No car approached in this scene, or it is gone: nothing changes.
  if (!car) co_return;
  auto* controller = car->getComponent<Player_EnterExit_Controller>();
  // Both checks come before the first change, so a refused entry leaves the panels, the cameras
  // and car_mode_ as they were.
  if (!controller) {
    engine::Log::warning(car->path() + ": Buttons_Controller: the car has no Player_EnterExit_Controller; "
                                       "nobody gets in");
    co_return;
  }
  controller->enter_car = true;
  car_mode_ = true;
  setActive(camera_on_foot, false);
  setActive(buttons_on_foot, false);
  setActive(buttons_car, true);
  sendSetNextCar();
  setActive(buttons_driving, true);
  co_await engine::wait(kEnterCarTime);
  // From here a press on the car button asks to leave; until now the same press would have asked
  // to enter.
  driving_car = true;
}

engine::Sequence Buttons_Controller::Exit_Car() {
  // This raw pointer is used only before the wait. The car may be destroyed during the 0.65 s, so
  // code after the wait must fetch it again from the shared reference.
  engine::Object* car = car_player_is_driving.get();
  if (!car) co_return;
  if (auto* controller = car->getComponent<Player_EnterExit_Controller>()) controller->exit_car = true;
  co_await engine::wait(kExitCarTime);
  setActive(camera_on_foot, true);
  setActive(buttons_on_foot, true);
  setActive(buttons_car, false);
  refreshButtonsDriving();
  driving_car = false;
  car_mode_ = false;
}

// There is no co_await, so the panels, cameras and flag change in one step. The co_return is still
// needed: it is what makes this function a coroutine.
engine::Sequence Buttons_Controller::Enter_Moto() {
  setActive(buttons_on_foot, false);
  setActive(buttons_car, false);
  setActive(buttons_moto, true);
  setActive(camera_on_foot, false);
  setActive(camera_moto, true);
  driving_moto = true;
  co_return;
}

// Undoes what Enter_Moto switched; buttons_car is turned off in both directions.
engine::Sequence Buttons_Controller::Exit_Moto() {
  setActive(buttons_on_foot, true);
  setActive(buttons_car, false);
  setActive(buttons_moto, false);
  setActive(camera_on_foot, true);
  setActive(camera_moto, false);
  driving_moto = false;
  co_return;
}

/*
 * Publishes the player's presence at a car through Buttons_Controller and the name of the car's
 * top object, which EngineStart compares before starting an engine. Entering sets both and leaving
 * takes them back; player_inside_ tells onDisable whether that is still owed.
 */
#include "vehicles/enter_trigger_car.h"

#include <string>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "state/game_names.h"
#include "vehicles/buttons_controller.h"

ENGINE_REGISTER(Enter_Trigger_Car) {}

namespace {

bool isPlayer(const engine::TriggerContact& contact) {
  return contact.other_object && contact.other_object->name() == objname::kPlayer;
}

}  // namespace

void Enter_Trigger_Car::nameCar(std::string_view name) {
  engine::Object* top = object().root();
  if (top->name() != name) top->setName(std::string(name));
}

void Enter_Trigger_Car::onTriggerEnter(const engine::TriggerContact& contact) {
  if (!isPlayer(contact)) return;
  player_inside_ = true;
  Buttons_Controller::player_on_spot = true;
  Buttons_Controller::car_player_is_driving = engine::ObjectRef(object().parent());
  nameCar(objname::kCarDriving);
}

void Enter_Trigger_Car::onTriggerExit(const engine::TriggerContact& contact) {
  if (!isPlayer(contact)) return;
  player_inside_ = false;
  Buttons_Controller::player_on_spot = false;
  nameCar(objname::kCarIdle);
}

void Enter_Trigger_Car::onDisable() {
  // Without this test, disabling an unvisited car would clear the flag another car's volume has
  // set.
  if (!player_inside_) return;
  // No leave event comes for a volume that goes away under the character.
  player_inside_ = false;
  engine::Object* recorded = Buttons_Controller::car_player_is_driving.get();
  if (recorded && recorded != object().parent()) return;  // the player is at another car now
  Buttons_Controller::player_on_spot = false;
  // Only the name given on entry is taken back; any other name stays.
  if (object().root()->name() == objname::kCarDriving) nameCar(objname::kCarIdle);
}

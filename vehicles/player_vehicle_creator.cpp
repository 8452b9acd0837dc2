#include "vehicles/player_vehicle_creator.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "state/game_names.h"

ENGINE_REGISTER(Player_Vehicle_Creator) { t.field("vehicles", &Player_Vehicle_Creator::vehicles); }

ENGINE_REGISTER(Vehicle_Creator) {
  t.field("vehicles", &Vehicle_Creator::vehicles);
  t.field("vehicles_clone", &Vehicle_Creator::vehicles_clone);
  t.field("vehicles_direction", &Vehicle_Creator::vehicles_direction);
}

void Player_Vehicle_Creator::onStart() {
  // Spawn on the first frame even when this number was shown in another scene.
  vehicle_active = 0;
  if (vehicle_selected == 0) vehicle_selected = 1;
  number_of_vehicles = int(vehicles.size());
}

void Player_Vehicle_Creator::update() {
  if (vehicle_selected == vehicle_active) return;
  // Only the parked vehicle is replaced; one the player stands at or drives
  // ("Car_Driving") stays where it is.
  if (engine::Object* old = world().find(objname::kCarIdle)) {
    // Hidden and renamed at once, so no one finds or draws two vehicles
    // before the end of the frame removes it.
    old->setActive(false);
    old->setName("Car_Removed");
    world().destroy(old);
  }
  vehicle_active = vehicle_selected;
  // Out of range spawns nothing; no retry until the choice changes again.
  if (vehicle_selected < 1 || vehicle_selected > int(vehicles.size())) return;
  engine::Object* marker = world().find(objname::kVehicleCreator);
  if (!marker) {
    if (!reported_missing_marker_)
      engine::Log::warning(object().path() +
                           ": Player_Vehicle_Creator: no object named \"Vehicle_Creator\" marks "
                           "where the player's vehicle goes; nothing spawned");
    reported_missing_marker_ = true;
    return;
  }
  const engine::TemplateRef& tmpl = vehicles[size_t(vehicle_selected - 1)];
  if (engine::Object* car = world().instantiate(tmpl, marker->position(), marker->rotation()))
    car->setName(std::string(objname::kCarIdle));
}

void Vehicle_Creator::onStart() {
  if (vehicles.empty()) return;
  const int pick = random().index(int(vehicles.size()));
  engine::Object* car = world().instantiate(vehicles[size_t(pick)], gameObject());
  if (!car) return;
  car->setLocalPosition(engine::Vec3(0.0f));
  car->setLocalRotation(engine::Quat(1, 0, 0, 0));
  vehicles_clone = engine::ObjectRef(car);
  vehicles_direction = random().range(1, 2);
  if (vehicles_direction == 1) {
    car->setLocalPosition(car->localPosition() + engine::Vec3(kSideOffset, 0.0f, 0.0f));
  } else {
    car->setLocalPosition(car->localPosition() - engine::Vec3(kSideOffset, 0.0f, 0.0f));
    car->setEulerAngles(car->eulerAngles() + engine::Vec3(0.0f, 180.0f, 0.0f));
  }
}

// The ride mode of ThirdPersonController: the character rides a drivable
// Vehicle of its own family, carried on the vehicle's seat with its collider
// a trigger and its gravity off, and leaves it to the vehicle's left.
#include "engine/core/object.h"
#include "engine/kits/third_person_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "player/third_person_controller.h"
#include "player/weapon.h"
#include "vehicles/vehicle.h"

namespace {

// How far to the character's left it stands after getting off, units.
float leavingOffset(const Vehicle& v) { return v.TypeOfVehicle == VehicleType::Motorcycle ? 0.5f : 1.2f; }

}  // namespace

void ThirdPersonController::vehicleAreaEntered(const engine::Object& volume) {
  Vehicle* vehicle = volume.getComponentInParent<Vehicle>();
  if (!vehicle) return;
  VehicleInArea = vehicle;
  ToEnterVehicle = true;
}

void ThirdPersonController::rideControl() {
  setAnimBool(ids_.driving, IsDriving);
  Vehicle* vehicle = VehicleInArea.get();
  engine::Collider* own = collider_.get();
  engine::RigidBody* body = rb.get();
  if (riding() && vehicle) {
    carryOnSeat(*vehicle);
  } else {
    if (own) own->is_trigger = false;
    if (body) body->use_gravity = true;
    if (vehicle) vehicle->IsOn = false;
  }

  if (engine::kits::thirdPersonInput(world()).pressed(engine::kits::TpButton::EnterVehicle)) {
    if (riding()) {
      if (vehicle) leaveVehicle(*vehicle);
      IsDriving = false;
    } else if (vehicle) {
      IsDriving = true;
      ToEnterVehicle = false;
      IsReloading = false;
    }
  }
  if (!vehicle) IsDriving = false;
}

void ThirdPersonController::carryOnSeat(Vehicle& vehicle) {
  IsCrouched = IsJumping = CanMove = false;
  VelocityMultiplier = 0.0f;
  engine::RigidBody* body = rb.get();
  if (body && vehicle.rb) body->setVelocity(vehicle.rb->velocity());
  WeaponID = -1;
  IsArmedWeight = 0.0f;
  IsArmed = false;
  if (Weapon* w = WeaponInUse.get()) w->object().setActive(false);
  WeaponInUse.reset();
  setAnimBool(ids_.crouched, false);
  setArmedLayerWeight(0.0f);
  setAnimBool(ids_.armed, false);
  setAnimBool(ids_.isgrounded, true);
  setAnimBool(ids_.running, false);
  setAnimFloat(ids_.bodyrotation, 0.0f);
  if (engine::Object* seat = vehicle.PlayerLocation.get())
    object().setPositionAndRotation(seat->position(), seat->rotation());
  if (engine::Collider* own = collider_.get()) own->is_trigger = true;
  if (body) body->use_gravity = false;
  vehicle.IsOn = true;
}

void ThirdPersonController::leaveVehicle(Vehicle& vehicle) {
  engine::Object& self = object();
  self.setEulerAngles({0.0f, self.eulerAngles().y, 0.0f});
  self.setPosition(vehicle.object().position() - self.right() * leavingOffset(vehicle));
}

#pragma once
// A drivable car made from one of the game's vehicles: the procedural body
// and wheels of the vehicle (content/vehicles.h), a box collider for the
// body, a WheelCollider at each wheel, a rigid body and a
// CarPhysicsController tuned from assets/vehicles/handling.json.
//
//   <root>                   RigidBody, CarPhysicsController (and DrivableCar)
//     Body, Wheel_FL .. Wheel_RR, Headlight_L/R, Brakelight_L/R   (drawn)
//     vehicle_collider       BoxCollider of the body
//     WheelCollider_FL .. WheelCollider_RR   at the hubs, springs at rest
//                            holding the visible wheels where the model has them
//
// Scene data, in a template or a scene, in place of a VehicleModel:
//   {"type": "DrivableCar", "model": "vehicle_9"}               (or "car_taxi")
//   {"type": "DrivableCar", "model": "car_sedan", "handling": "car_taxi", "paint": "#3060a0"}
// Drive it through its controller's inputs (throttle, brake, steer, handbrake).
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
struct VehicleSpec;
class World;
}  // namespace engine

namespace engine::kits {

class CarPhysicsController;
struct CarHandling;

class DrivableCar : public Behaviour {
 public:
  std::string model = "vehicle_1";  // a car's name or showroom slot "vehicle_N"
  std::string handling;             // entry of handling.json; "" = the model's own name
  Color paint{0, 0, 0, 0};          // alpha 0: the model's own colour

  // Builds the car once, when created (fields set from scene data by then;
  // from code, add it to an inactive object, set the fields, activate).
  // False with an error line naming the object and field when the model is
  // unknown or not a car.
  bool build();
  CarPhysicsController* controller() const { return controller_; }

  void onCreate() override;

 private:
  CarPhysicsController* controller_ = nullptr;
  bool built_ = false;
};

// Puts the parts of a drivable car under `root` (which should have no other
// parts yet) and returns its controller, already tuned with `handling`.
CarPhysicsController* buildDrivableCar(World& world, Object& root, const VehicleSpec& spec,
                                       const CarHandling& handling,
                                       std::optional<Color> paint = std::nullopt);

// A drivable car of `model` (a car's name or showroom slot) as a new root
// object; null with an error line when the model is unknown or not a car.
// `handling` names its entry of handling.json ("" = the model's own name).
CarPhysicsController* spawnDrivableCar(World& world, std::string_view model, const Vec3& position,
                                       const Quat& rotation = Quat(1, 0, 0, 0),
                                       std::string name = "Car", std::string_view handling = {});

// The handling of a vehicle: its entry in handling.json, else the built-in one.
const CarHandling& handlingFor(const World& world, std::string_view name);

}  // namespace engine::kits

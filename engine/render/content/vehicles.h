#pragma once
// The vehicles of the game: low-poly bodies made from a few numbers each, and
// a builder that puts a vehicle into the scene as an object tree the physics
// and effects can drive:
//
//   <root>                     (the vehicle; origin on the ground, +z forward)
//     Body                     MeshRenderer "car_<kind>" in the vehicle colour
//     Wheel_FL Wheel_FR Wheel_RL Wheel_RR   (cars; Wheel_F, Wheel_R for bikes)
//                              MeshRenderer "wheel", origin at the hub
//     Headlight_L/R, Brakelight_L/R          LensFlare glows (brake 0.4 at rest)
//
// Scene data asks for one with the VehicleModel component (vehicle_model.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class World;
class Object;

enum class VehicleKind { Car, Motorbike, Helicopter };

struct WheelPlacement {
  std::string name;     // "Wheel_FL"
  Vec3 position{0.0f};  // m, hub in vehicle space
  float radius = 0.35f; // m
  float width = 0.25f;  // m
  bool front = false;   // steers
};

struct VehicleSpec {
  std::string name;          // "car_sports": also the body mesh name
  std::string display_name;  // "Sports car"
  VehicleKind kind = VehicleKind::Car;
  Color color;               // body paint
  Vec3 size{0.0f};           // m, width x height x length of the body
  float mass = 1200.0f;      // kg, a hint for the physics controllers
  std::vector<WheelPlacement> wheels;
  std::vector<Vec3> headlights;   // m, vehicle space
  std::vector<Vec3> taillights;   // m, vehicle space
};

// The showroom's player vehicles, in showroom order: entry i is "vehicle_<i+1>".
const std::vector<VehicleSpec>& playerVehicles();
// Player vehicles plus traffic-only ones ("car_sedan") and the helicopter.
const std::vector<VehicleSpec>& allVehicles();
// By name ("car_taxi"), by showroom slot ("vehicle_6"), or null.
const VehicleSpec* findVehicle(std::string_view name);

// Creates the vehicle's object tree under `parent` (or as a root). `paint`
// overrides the body colour (traffic variety). Returns the root, named
// `root_name` (the VehicleSpec's name when empty).
Object* buildVehicle(World& world, const VehicleSpec& spec, Object* parent = nullptr,
                     std::optional<Color> paint = std::nullopt, std::string root_name = {});
// Adds the parts of a vehicle under an existing root (used by VehicleModel).
void buildVehicleParts(World& world, Object& root, const VehicleSpec& spec,
                       std::optional<Color> paint = std::nullopt);

}  // namespace engine

#pragma once
// Scene-data front of the procedural vehicles and people: the component
// builds the parts below its object when it is created.
//
//   {"type": "VehicleModel", "model": "vehicle_3"}             (or "car_taxi")
//   {"type": "VehicleModel", "model": "car_sedan", "paint": "#3060a0", "headlights": 1}
//   {"type": "PersonModel", "look": "police_officer"}           (assets/people/looks.json)
//   {"type": "PersonModel", "variant": 17}                      (a crowd look)
//   {"type": "PersonModel", "shirt": "#c03030", "height": 1.75}
// People are skinned (content/skinned_people.h): PersonModel puts a
// SkinnedMeshRenderer on its own object, bones at bind pose until an
// animator poses them.
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

struct VehicleSpec;
struct HumanoidBody;
class SkinnedMeshRenderer;

class VehicleModel : public Behaviour {
 public:
  std::string model = "vehicle_1";  // a vehicle name or showroom slot "vehicle_N"
  Color paint{0, 0, 0, 0};          // alpha 0: the model's own colour
  float headlights = 0.0f;          // glow of the headlight flares, 0..2
  float brakelights = 0.4f;         // glow of the brake lights at rest

  // Builds the parts now (also called when created); replaces earlier parts.
  bool build();
  const VehicleSpec* spec() const { return spec_; }

  void onCreate() override;

 private:
  const VehicleSpec* spec_ = nullptr;
};

class PersonModel : public Behaviour {
 public:
  std::string look;  // a named look of the catalogue; "" = the variant or the colours below
  int variant = -1;  // >= 0: a crowd look; -1: the colours below
  Color skin{0.87f, 0.69f, 0.55f};
  Color shirt{0.2f, 0.45f, 0.75f};
  Color trousers{0.18f, 0.2f, 0.28f};
  Color shoes{0.1f, 0.09f, 0.09f};
  float height = 0.0f;  // m, 1.2..2.2; 0 = the body's own (another height is a rig of its own)

  // Builds the body now (also called when created); false (and an error
  // line naming the object and field) when the look is unknown: the person
  // then wears the catalogue's default look.
  bool build();
  void onCreate() override;
  SkinnedMeshRenderer* renderer() const { return renderer_; }
  const HumanoidBody* body() const { return body_.get(); }

 private:
  SkinnedMeshRenderer* renderer_ = nullptr;
  std::shared_ptr<const HumanoidBody> body_;
};

}  // namespace engine

/*
 * Builds the game's cars, motorbike and helicopter as data and turns them into objects in the
 * scene. A table of car shapes feeds two paths: one makes the body meshes that the content library
 * registers by name, the other derives specs with wheel and lamp positions from the same numbers,
 * so body and parts agree. The specs sit in two lists, each built on first use and read-only
 * afterwards, and lookups return pointers into them. Building a vehicle refers to meshes only by
 * name, so a spec's name has to equal the name its body mesh is registered under.
 */
#include "engine/render/content/vehicles.h"

#include <map>

#include "engine/core/data_reader.h"
#include "engine/core/world.h"
#include "engine/render/content/car_body.h"
#include "engine/render/content/library.h"
#include "engine/render/content/mesh_builder.h"
#include "engine/render/content/palette.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {
namespace {

// One row of the car table. The name serves as mesh name, spec name and lookup key at once, so
// changing it affects all three.
struct CarModel {
  const char* name;
  const char* display;
  Color color;
  float mass;
  CarShape shape;
};

// Fills in the main dimensions and derives nose and tail heights from the belt line: a belt of
// 0.98 gives a nose of 0.68 and a tail of 0.78. Fields not set here keep the CarShape defaults, so
// a model needs to override only what differs, and must do so after this call.
CarShape shape(float length, float width, float roof, float belt, float ride, float wheel_r) {
  CarShape s;
  s.length = length;
  s.width = width;
  s.roof = roof;
  s.belt = belt;
  s.ride = ride;
  s.wheel_radius = wheel_r;
  s.nose = belt - 0.3f;
  s.tail = belt - 0.2f;
  return s;
}

// The table is built on the first call and never changed after that, so pointers to its elements
// stay good; registerVehicleMeshes relies on this.
const std::vector<CarModel>& carModels() {
  static const std::vector<CarModel> models = [] {
    std::vector<CarModel> m;
    {  // Sports car: low, long hood, fastback, wing.
      CarShape s = shape(4.35f, 1.88f, 1.22f, 0.82f, 0.2f, 0.33f);
      s.nose = 0.52f; s.hood_drop = 0.1f; s.tail = 0.7f; s.nose_len = 0.45f;
      s.windshield_base = 0.62f; s.roof_front = 0.5f; s.roof_back = 0.33f; s.rear_base = 0.12f;
      s.cabin_inset = 0.2f; s.extras = CarExtra::Spoiler | CarExtra::SideScoops;
      m.push_back({"car_sports", "Sports car", {0.86f, 0.08f, 0.07f}, 1300, s});
    }
    {  // Muscle car: long, square, stripes.
      CarShape s = shape(4.85f, 1.95f, 1.32f, 0.92f, 0.24f, 0.36f);
      s.nose = 0.7f; s.hood_drop = 0.02f; s.tail = 0.82f; s.nose_len = 0.12f; s.tail_len = 0.1f;
      s.windshield_base = 0.6f; s.roof_front = 0.5f; s.roof_back = 0.3f; s.rear_base = 0.2f;
      s.extras = CarExtra::HoodStripes;
      m.push_back({"car_muscle", "Muscle car", {0.95f, 0.45f, 0.05f}, 1600, s});
    }
    {  // Pickup: high, cabin forward, open bed.
      CarShape s = shape(5.1f, 1.98f, 1.86f, 1.18f, 0.42f, 0.42f);
      s.nose = 0.95f; s.hood_drop = 0.04f; s.tail = 1.1f; s.nose_len = 0.15f; s.tail_len = 0.05f;
      s.windshield_base = 0.7f; s.roof_front = 0.63f; s.roof_back = 0.45f; s.rear_base = 0.43f;
      s.front_axle = 0.8f; s.rear_axle = 0.2f;
      s.extras = CarExtra::PickupBed | CarExtra::BullBar;
      m.push_back({"car_pickup", "Pickup", {0.22f, 0.38f, 0.62f}, 2100, s});
    }
    {  // Van: tall cargo box.
      CarShape s = shape(4.9f, 1.98f, 2.15f, 1.12f, 0.32f, 0.37f);
      s.nose = 0.85f; s.hood_drop = 0.12f; s.tail = 1.05f; s.nose_len = 0.35f; s.tail_len = 0.02f;
      s.windshield_base = 0.86f; s.roof_front = 0.76f; s.roof_back = 0.05f; s.rear_base = 0.02f;
      s.cabin_inset = 0.08f; s.front_axle = 0.8f; s.rear_axle = 0.17f;
      s.extras = CarExtra::VanBox | CarExtra::RoofRack;
      m.push_back({"car_van", "Van", {0.93f, 0.93f, 0.9f}, 2300, s});
    }
    {  // SUV: tall, boxy, rack and bull bar.
      CarShape s = shape(4.7f, 1.98f, 1.85f, 1.2f, 0.4f, 0.41f);
      s.nose = 0.95f; s.hood_drop = 0.06f; s.tail = 1.1f; s.nose_len = 0.18f; s.tail_len = 0.04f;
      s.windshield_base = 0.7f; s.roof_front = 0.6f; s.roof_back = 0.08f; s.rear_base = 0.05f;
      s.cabin_inset = 0.12f; s.extras = CarExtra::RoofRack | CarExtra::BullBar;
      m.push_back({"car_suv", "SUV", {0.16f, 0.34f, 0.2f}, 2000, s});
    }
    {  // Taxi: a sedan in yellow with its sign.
      // Only the extras are set, so nose (0.68) and tail (0.78) come from the belt and the axle
      // positions from the defaults.
      CarShape s = shape(4.6f, 1.84f, 1.46f, 0.98f, 0.28f, 0.34f);
      s.extras = CarExtra::TaxiSign;
      m.push_back({"car_taxi", "Taxi", {0.98f, 0.78f, 0.06f}, 1400, s});
    }
    {  // Police car: dark sedan, white doors, light bar.
      CarShape s = shape(4.75f, 1.88f, 1.46f, 0.98f, 0.28f, 0.35f);
      s.extras = CarExtra::LightBar | CarExtra::PoliceLivery | CarExtra::BullBar;
      m.push_back({"car_police", "Police car", {0.06f, 0.07f, 0.12f}, 1600, s});
    }
    {  // Hatchback: short and tall, steep back.
      CarShape s = shape(3.75f, 1.72f, 1.5f, 0.98f, 0.26f, 0.31f);
      s.nose = 0.68f; s.hood_drop = 0.12f; s.tail = 0.92f; s.nose_len = 0.35f; s.tail_len = 0.06f;
      s.windshield_base = 0.7f; s.roof_front = 0.56f; s.roof_back = 0.12f; s.rear_base = 0.04f;
      s.front_axle = 0.82f; s.rear_axle = 0.17f;
      m.push_back({"car_hatchback", "Hatchback", {0.35f, 0.7f, 0.9f}, 1050, s});
    }
    {  // Supercar: very low wedge.
      CarShape s = shape(4.55f, 2.0f, 1.1f, 0.74f, 0.16f, 0.34f);
      s.nose = 0.4f; s.hood_drop = 0.16f; s.tail = 0.72f; s.nose_len = 0.75f; s.tail_len = 0.1f;
      s.windshield_base = 0.66f; s.roof_front = 0.5f; s.roof_back = 0.38f; s.rear_base = 0.16f;
      s.cabin_inset = 0.28f; s.deck_drop = -0.04f;
      s.extras = CarExtra::Spoiler | CarExtra::SideScoops;
      m.push_back({"car_supercar", "Supercar", {0.55f, 0.85f, 0.1f}, 1350, s});
    }
    {  // Plain sedan for traffic.
      CarShape s = shape(4.5f, 1.82f, 1.45f, 0.97f, 0.28f, 0.33f);
      m.push_back({"car_sedan", "Sedan", {0.6f, 0.62f, 0.66f}, 1350, s});
    }
    return m;
  }();
  return models;
}

// Models the bike directly in vehicle space, +z forward. Paint and transform are builder state
// that carries over to the following shapes, so the order of calls matters. The wheels are not
// part of this mesh; they come from the spec.
MeshPtr makeMotorbike() {
  MeshBuilder b;
  const Paint tank = Paint::body();
  const Paint frame = Paint::fixed(palette::kDarkMetal);
  const Paint chrome = Paint::fixed(palette::kChrome);
  // Frame rails from the steering head to the rear axle.
  b.paint(frame).setTransform(glm::rotate(Mat4(1.0f), glm::radians(28.0f), Vec3(1, 0, 0)))
      .box({0, 0.72f, 0.1f}, {0.1f, 0.08f, 1.0f});
  // Without this reset the parts that follow would be tilted by the 28 degrees of the rails as
  // well.
  b.resetTransform();
  b.paint(frame).box({0, 0.5f, -0.35f}, {0.12f, 0.08f, 0.75f});
  // Engine block and exhaust.
  b.paint(Paint::fixed({0.3f, 0.31f, 0.33f})).box({0, 0.42f, 0.05f}, {0.34f, 0.34f, 0.46f});
  b.paint(chrome).cylinder({0.2f, 0.3f, 0.1f}, {0, 0.12f, -1}, 0.05f, 0.85f, 6);
  // Tank, seat, tail.
  b.paint(tank).taperedBox({0, 0.72f, 0.22f}, {0.34f, 0.55f}, {0.24f, 0.42f}, 0.22f, -0.03f);
  b.paint(Paint::fixed(palette::kSeat)).taperedBox({0, 0.78f, -0.32f}, {0.3f, 0.6f}, {0.26f, 0.52f}, 0.09f);
  b.paint(tank).taperedBox({0, 0.74f, -0.72f}, {0.26f, 0.28f}, {0.12f, 0.22f}, 0.16f, -0.05f);
  // Front forks, handlebar, headlight, fairing.
  b.paint(chrome).setTransform(glm::rotate(Mat4(1.0f), glm::radians(-24.0f), Vec3(1, 0, 0)));
  // These coordinates are given before the -24 degree turn about x, which also moves them: y 0.35,
  // z 0.75 ends up near y 0.62, z 0.54. The turn brings the lower end forward, towards the front
  // wheel.
  for (float x : {-0.1f, 0.1f}) b.box({x, 0.35f, 0.75f}, {0.05f, 0.75f, 0.05f});
  b.resetTransform();
  b.paint(frame).box({0, 1.02f, 0.52f}, {0.7f, 0.04f, 0.04f});
  b.paint(Paint::fixed(palette::kBlackTrim)).box({-0.34f, 1.02f, 0.52f}, {0.1f, 0.05f, 0.05f});
  b.paint(Paint::fixed(palette::kBlackTrim)).box({0.34f, 1.02f, 0.52f}, {0.1f, 0.05f, 0.05f});
  b.paint(tank).taperedBox({0, 0.78f, 0.66f}, {0.3f, 0.12f}, {0.22f, 0.08f}, 0.28f, -0.06f);
  b.paint(Paint::lamp(palette::kHeadlight)).box({0, 0.88f, 0.74f}, {0.14f, 0.1f, 0.04f});
  b.paint(Paint::lamp(palette::kTaillight)).box({0, 0.82f, -0.86f}, {0.12f, 0.05f, 0.03f});
  // Mudguards.
  b.paint(tank).box({0, 0.68f, 0.84f}, {0.16f, 0.03f, 0.3f});
  b.paint(tank).box({0, 0.7f, -0.8f}, {0.18f, 0.03f, 0.25f});
  return b.build("motorbike");
}

// Derives a full spec from one table row, so changing a car's shape moves its wheels and lamps
// along with the body.
VehicleSpec carSpec(const CarModel& m) {
  const CarShape& s = m.shape;
  VehicleSpec v;
  v.name = m.name;
  v.display_name = m.display;
  v.kind = VehicleKind::Car;
  v.color = m.color;
  v.size = {s.width, s.roof, s.length};
  v.mass = m.mass;
  const float hl = s.length * 0.5f;
  // Axle positions are fractions of the length counted from the tail. The pickup, 5.1 long with
  // axles at 0.8 and 0.2, gets zf = -2.55 + 4.08 = 1.53 and zr = -1.53.
  const float zf = -hl + s.front_axle * s.length, zr = -hl + s.rear_axle * s.length;
  // Puts the outer face of the tyre 0.03 beyond the side of the body, whatever the wheel width.
  const float x = s.width * 0.5f - s.wheel_width * 0.5f + 0.03f;
  // A hub one radius above the origin makes the tyre just touch the ground at y = 0.
  const float y = s.wheel_radius;
  v.wheels = {{"Wheel_FL", {-x, y, zf}, s.wheel_radius, s.wheel_width, true},
              {"Wheel_FR", {x, y, zf}, s.wheel_radius, s.wheel_width, true},
              {"Wheel_RL", {-x, y, zr}, s.wheel_radius, s.wheel_width, false},
              {"Wheel_RR", {x, y, zr}, s.wheel_radius, s.wheel_width, false}};
  const float hw = s.width * 0.5f;
  // The -x lamp must come first, since buildVehicleParts names entry 0 as the left one. The flares
  // sit 0.03 beyond the end of the body so that they are not buried in it; for the sports car that
  // is x ±0.68, y 0.42, z 2.205.
  v.headlights = {{-(hw - 0.26f), s.nose - 0.1f, hl + 0.03f}, {hw - 0.26f, s.nose - 0.1f, hl + 0.03f}};
  v.taillights = {{-(hw - 0.2f), s.tail - 0.1f, -hl - 0.03f}, {hw - 0.2f, s.tail - 0.1f, -hl - 0.03f}};
  return v;
}

// These positions are set by hand to fit makeMotorbike: the headlight shares the lamp box's height
// of 0.88 and lies just ahead of it, at z 0.78 against 0.74. Moving a part in the mesh means
// moving it here too. Each hub height equals its wheel radius.
VehicleSpec motorbikeSpec() {
  VehicleSpec v;
  v.name = "motorbike";
  v.display_name = "Motorbike";
  v.kind = VehicleKind::Motorbike;
  v.color = {0.12f, 0.12f, 0.14f};
  v.size = {0.8f, 1.15f, 2.1f};
  v.mass = 220;
  v.wheels = {{"Wheel_F", {0, 0.33f, 0.86f}, 0.33f, 0.12f, true},
              {"Wheel_R", {0, 0.34f, -0.72f}, 0.34f, 0.16f, false}};
  v.headlights = {{0, 0.88f, 0.78f}};
  v.taillights = {{0, 0.82f, -0.89f}};
  return v;
}

// Wheels and lamps stay empty, because buildVehicleParts handles this kind in a branch of its own
// with fixed part positions and mesh names.
VehicleSpec helicopterSpec() {
  VehicleSpec v;
  v.name = "helicopter";
  v.display_name = "Police helicopter";
  v.kind = VehicleKind::Helicopter;
  v.color = {0.1f, 0.12f, 0.2f};
  v.size = {2.2f, 3.0f, 11.0f};
  v.mass = 1500;
  return v;
}

}  // namespace

// The position in this list is the slot number that findVehicle resolves, so inserting or
// reordering entries changes which vehicle a "vehicle_<n>" in scene data means.
const std::vector<VehicleSpec>& playerVehicles() {
  // Showroom order: each step changes shape and colour.
  static const std::vector<VehicleSpec> list = [] {
    std::map<std::string, VehicleSpec> by;
    for (const CarModel& m : carModels()) by[m.name] = carSpec(m);
    by["motorbike"] = motorbikeSpec();
    // Red replaces the near-black of motorbikeSpec. allVehicles copies this list, so a lookup by
    // name finds the red bike too.
    VehicleSpec moto = by["motorbike"];
    moto.color = {0.8f, 0.1f, 0.12f};
    by["motorbike"] = moto;
    std::vector<VehicleSpec> out;
    // Each name must match a key in the map exactly, as operator[] would add an empty spec for an
    // unknown one. The sedan is in the map but not listed, which keeps it out of the showroom.
    for (const char* n : {"car_sports", "car_muscle", "car_pickup", "car_van", "car_suv", "car_taxi",
                          "car_police", "car_hatchback", "car_supercar", "motorbike"})
      out.push_back(by[n]);
    return out;
  }();
  return list;
}

// Holds copies of the player specs, so the same vehicle has a different address here than in
// playerVehicles. Compare specs by name, not by pointer.
const std::vector<VehicleSpec>& allVehicles() {
  static const std::vector<VehicleSpec> list = [] {
    std::vector<VehicleSpec> out = playerVehicles();
    for (const CarModel& m : carModels())
      if (std::string_view(m.name) == "car_sedan") out.push_back(carSpec(m));
    out.push_back(helicopterSpec());
    return out;
  }();
  return list;
}

// A name with the "vehicle_" prefix is treated purely as a slot and never falls through to the
// name search. The result points into a static list, so the caller must not free it and has to
// handle null.
const VehicleSpec* findVehicle(std::string_view name) {
  if (name.starts_with("vehicle_")) {
    const std::string digits(name.substr(8));
    const auto& list = playerVehicles();
    // Digits only and in range ("vehicle_99999999999" from data is no vehicle,
    // not an out_of_range exception).
    int64_t n = 0;
    // The character test turns away signs and spaces before parsing. An empty suffix passes that
    // test and is left to parseIntegerText, with 1 and the list size as limits.
    if (digits.find_first_not_of("0123456789") != std::string::npos ||
        !parseIntegerText(digits, n, 1, int64_t(list.size())))
      return nullptr;
    // Slots count from 1: "vehicle_6" reads index 5, the taxi.
    return &list[size_t(n - 1)];
  }
  for (const VehicleSpec& v : allVehicles())
    if (v.name == name) return &v;
  return nullptr;
}

// Body, wheels and rotors are created on each call, while lamps are looked up first, so call this
// once per root. Without a paint the spec's own colour is used.
void buildVehicleParts(World& world, Object& root, const VehicleSpec& spec, std::optional<Color> paint) {
  const Color body_color = paint.value_or(spec.color);
  if (spec.kind == VehicleKind::Helicopter) {
    Object* body = world.createObject("Body", &root);
    auto* r = body->addComponent<MeshRenderer>();
    r->setMesh("helicopter_body");
    // The colour is set on this renderer, not on the mesh, so vehicles sharing a mesh can be
    // painted differently.
    r->color = body_color;
    Object* rotor = world.createObject("Rotor_Main", &root);
    rotor->setLocalPosition({0, 2.95f, 0.2f});
    rotor->addComponent<MeshRenderer>()->setMesh("helicopter_rotor");
    Object* tail = world.createObject("Rotor_Tail", &root);
    tail->setLocalPosition({0.12f, 2.3f, -5.25f});
    // Turning 90 degrees about z lays the rotor's local y axis across the vehicle, along x.
    tail->setLocalRotation(eulerDegrees({0, 0, 90}));
    tail->addComponent<MeshRenderer>()->setMesh("helicopter_tail_rotor");
    Object* beacon = world.createObject("Beacon", &root);
    beacon->setLocalPosition({0, 1.95f, -5.6f});
    auto* flare = beacon->addComponent<LensFlare>();
    flare->color = {1.0f, 0.15f, 0.1f};
    flare->size = 0.8f;
    return;
  }
  Object* body = world.createObject("Body", &root);
  auto* r = body->addComponent<MeshRenderer>();
  r->setMesh(spec.name);
  r->color = body_color;
  for (const WheelPlacement& w : spec.wheels) {
    Object* wheel = world.createObject(w.name, &root);
    wheel->setLocalPosition(w.position);
    // One wheel mesh serves all sizes: x takes the width, y and z the diameter. The bike's front
    // wheel becomes 0.12 x 0.66 x 0.66.
    wheel->setLocalScale({w.width, w.radius * 2.0f, w.radius * 2.0f});
    wheel->addComponent<MeshRenderer>()->setMesh("wheel");
  }
  // A lamp the template already holds under that name (a brake lamp with
  // the behaviour that flares it) is placed and lit rather than doubled.
  auto lamp = [&](const char* name, const Vec3& p, Color c, float brightness, float size) {
    Object* o = root.findChild(name);
    if (!o) o = world.createObject(name, &root);
    o->setLocalPosition(p);
    auto* f = o->getComponent<LensFlare>();
    // An existing flare is kept and only its colour, brightness and size are overwritten, so other
    // components on the object remain in place.
    if (!f) f = o->addComponent<LensFlare>();
    f->color = c;
    f->brightness = brightness;
    f->size = size;
  };
  const bool bike = spec.kind == VehicleKind::Motorbike;
  // Car entries after the first all map to the right-hand name, and a bike has one name for all,
  // so further entries would move the same object rather than add a lamp. Headlights start at
  // brightness 0, brake lamps at 0.4.
  for (size_t i = 0; i < spec.headlights.size(); ++i)
    lamp(bike ? "Headlight" : (i == 0 ? "Headlight_L" : "Headlight_R"), spec.headlights[i], {1.0f, 0.93f, 0.75f}, 0.0f, 0.9f);
  for (size_t i = 0; i < spec.taillights.size(); ++i)
    lamp(bike ? "Brakelight" : (i == 0 ? "Brakelight_L" : "Brakelight_R"), spec.taillights[i], {1.0f, 0.08f, 0.05f}, 0.4f, 0.45f);
}

Object* buildVehicle(World& world, const VehicleSpec& spec, Object* parent, std::optional<Color> paint,
                     std::string root_name) {
  Object* root = world.createObject(root_name.empty() ? spec.name : std::move(root_name), parent);
  buildVehicleParts(world, *root, spec, paint);
  return root;
}

void registerVehicleMeshes(ContentLibrary& lib) {
  for (const CarModel& m : carModels()) {
    // The callback may run after this loop has ended, so it holds a pointer into the static table
    // rather than a copy of the row.
    const CarModel* model = &m;
    lib.addMesh(m.name, [model] {
      return std::make_shared<const Mesh>(makeCarBody(model->name, model->shape));
    });
  }
  lib.addMesh("motorbike", makeMotorbike);
}

}  // namespace engine

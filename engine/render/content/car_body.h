#pragma once
// Low-poly car bodies from a few numbers: a lower body extruded from its
// side profile, a glass cabin leaning in, lamps, trim and per-model extras.
// Origin on the ground under the body's centre, +z forward, metres.
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

enum class CarExtra : uint32_t {
  None = 0,
  Spoiler = 1,         // rear wing
  LightBar = 2,        // police roof lights
  TaxiSign = 4,        // roof sign
  PickupBed = 8,       // open load bed behind the cabin
  VanBox = 16,         // tall cargo body behind the cabin
  HoodStripes = 32,    // twin racing stripes
  RoofRack = 64,
  BullBar = 128,
  PoliceLivery = 256,  // white doors on a dark body
  SideScoops = 512,
};
constexpr CarExtra operator|(CarExtra a, CarExtra b) { return CarExtra(uint32_t(a) | uint32_t(b)); }
constexpr bool has(CarExtra set, CarExtra e) { return (uint32_t(set) & uint32_t(e)) != 0; }

struct CarShape {
  float length = 4.3f;
  float width = 1.8f;
  float ride = 0.28f;         // underside above ground
  float belt = 0.95f;         // top of the lower body at the windows
  float roof = 1.42f;
  float nose = 0.62f;         // front face top
  float hood_drop = 0.06f;    // hood front lower than the belt by this
  float tail = 0.72f;         // rear face top
  float deck_drop = 0.02f;    // trunk back lower than the belt
  float nose_len = 0.25f;     // chamfer of the nose
  float tail_len = 0.18f;
  // Cabin along z, as fractions of the length from the rear (0) to the front (1).
  float windshield_base = 0.68f;
  float roof_front = 0.55f;
  float roof_back = 0.28f;
  float rear_base = 0.18f;
  float cabin_inset = 0.16f;  // m each side at the roof
  float wheel_radius = 0.34f;
  float wheel_width = 0.24f;
  float front_axle = 0.8f;    // fraction from the rear
  float rear_axle = 0.19f;
  CarExtra extras = CarExtra::None;
  Color trim{0.09f, 0.09f, 0.10f};
};

Mesh makeCarBody(const char* name, const CarShape& shape);

}  // namespace engine

#pragma once
// Pieces of a stylised low-poly city, written into a MeshBuilder in world
// space with the city atlas (city_atlas.h): building blocks with window
// grids, shop fronts with awnings and signs, roofs with parapets and rooftop
// boxes or pitched roofs; road surfaces with lane markings, zebra crossings,
// raised sidewalks with kerbs, grass, paths, paving and water. Props (lamps,
// benches, trees...) are library meshes (city_props.cpp) placed by pose.
//
// Axes: y up, the ground at y = 0 (road surface); yaw in degrees about +y,
// turning +x towards -z (glm's rotation), so a rect of yaw 0 has its half.x
// along world x.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/render/content/city_atlas.h"
#include "engine/render/content/mesh_builder.h"

namespace engine::citykit {

inline constexpr float kKerbHeight = 0.15f;  // m, sidewalk top above the road
inline constexpr float kMarkingLift = 0.015f;  // m, paint above its surface (no z-fighting)

// An oriented rectangle on the ground.
struct Rect {
  Vec2 center{0.0f};  // world x, z
  Vec2 half{1.0f};    // m, along the rect's own x and z
  float yaw = 0.0f;   // degrees
  Vec2 axisX() const;
  Vec2 axisZ() const;
  // Corner i (0..3): (-x, -z), (+x, -z), (+x, +z), (-x, +z) in the rect's axes.
  Vec2 corner(int i) const;
};

inline Vec3 at(const Vec2& p, float y) { return {p.x, y, p.y}; }

// A flat ground piece with tile uv in `repeat` m (world-anchored, so
// neighbouring pieces line up).
void groundRect(MeshBuilder& b, const Rect& r, float y, int tile, const Color& color,
                float repeat = city_atlas::kGroundRepeat);
// A raised slab from y0 to y1: tiled top, side faces in `side_tile`.
void slab(MeshBuilder& b, const Rect& r, float y0, float y1, int top_tile, const Color& top,
          int side_tile, const Color& side, float repeat = city_atlas::kGroundRepeat);
// A straight painted line from a to b (on the ground plane at y): solid
// when dash <= 0, else dashes of `dash` m with `gap` m between.
void paintLine(MeshBuilder& b, Vec2 a, Vec2 c, float width, float y, const Color& color,
               float dash = 0.0f, float gap = 0.0f);
// Zebra crossing across a road: the bars run from `from` to `to` (one kerb
// to the other); `depth` m along the road.
void zebra(MeshBuilder& b, Vec2 from, Vec2 to, float depth, float y);

// A road stretch: asphalt from a to c (centre line) `width` m wide with
// `lanes_each_way` lanes a direction (0: a one-way lane road of `lanes_total`).
struct RoadLook {
  float width = 12.0f;
  int lanes_forward = 1;
  int lanes_backward = 1;
  bool median = false;       // a double yellow centre line (avenues)
  bool edge_lines = true;
};
void road(MeshBuilder& b, Vec2 a, Vec2 c, const RoadLook& look);

enum class Roof { Flat, Pitched };
struct BuildingLook {
  Rect footprint;
  float height = 12.0f;         // m, to the top of the walls
  int facade = city_atlas::kApartment;
  Color wall{0.9f, 0.85f, 0.78f};
  Color trim{0.75f, 0.74f, 0.72f};
  Roof roof = Roof::Flat;
  Color roof_color{0.55f, 0.55f, 0.56f};
  // Sides with shop fronts at street level, bit i = the side from corner i
  // to corner i + 1 (bit 0: the -z side, then +x, +z, -x).
  uint32_t shop_sides = 0;
  Color shop{0.75f, 0.25f, 0.2f};  // awning and sign colour
  uint32_t seed = 1;              // rooftop boxes, awning colours
};
void building(MeshBuilder& b, const BuildingLook& look);

// A water surface at y with a quay wall down from y_quay around the rect's
// sides given by `walls` (bits as BuildingLook::shop_sides).
void water(MeshBuilder& b, const Rect& r, float y, float y_quay, uint32_t walls);
// A ramp rising from `height` 0 at the rect's -z edge to `height` at +z.
void ramp(MeshBuilder& b, const Rect& r, float height, const Color& color);

}  // namespace engine::citykit

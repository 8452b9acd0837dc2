#pragma once
// The city's look: turns a CityPlan into what is drawn. Static geometry
// (ground, roads and their paint, kerbs, sidewalks, blocks of buildings,
// park, plaza, quay and water, ramps, alleys, street furniture and the parked
// cars) is merged per plan sector into a few meshes on the city atlas
// (render/static_batch.h, render/content/city_atlas.h), so a sector costs at
// most three draws and nothing once the fog hides it. At night the street
// lamps become light cards (the nearest light the street for real) and the
// windows and shop fronts glow.
//
//   const CityPlan plan = generateCity(description, seed);
//   buildCityVisuals(world, plan, night);   // at scene load, before the first frame
//
// It also makes the sky: an Environment tuned to the city (fog that closes
// before the city's edge) and the sun (day, with shadows) or the moon
// (night). A scene that builds a city should carry no Environment or
// directional Light of its own.
//
// Objects made (all under the root "City_Visuals", hidden from listings
// below it): "City_Sky", "City_Sun", "City_Ground", "Sector_<col>_<row>"
// (plan sector column and row) with children per material.
#include <cstddef>
#include <vector>

#include "engine/city/city_plan.h"

namespace engine {
class World;
class Object;
}  // namespace engine

namespace engine::city {

struct CityVisualStats {
  size_t sectors = 0;      // sector objects made
  size_t meshes = 0;       // merged meshes (MeshRenderers)
  size_t triangles = 0;    // in every merged mesh
  size_t light_cards = 0;  // street lamps and other glows (night)
  size_t buildings = 0;
};

// Builds the visuals of `plan` into `world`; returns the root object.
Object* buildCityVisuals(World& world, const CityPlan& plan, bool night, CityVisualStats* stats = nullptr);

// Places to look at the city from (screenshots, the render benchmark): a
// camera at `eye` looking at `target`, 16:9.
struct CityView {
  const char* name;  // "Avenue", "Intersection", "Park", "Waterfront", "High", "Alley"
  Vec3 eye{0.0f};
  Vec3 target{0.0f};
  float field_of_view = 60.0f;  // degrees, vertical
};
std::vector<CityView> cityViewpoints(const CityPlan& plan);

// Fog density (1/m) the city uses: the fog is whole (renderer.h) a little
// before the far side of the city from its middle.
float cityFogDensity(const CityPlan& plan, bool night);

}  // namespace engine::city

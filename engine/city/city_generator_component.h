#pragma once
// CityGenerator: the scene component that turns the city description into
// the city at scene load. Put it on the first object of a city scene:
//
//   {"name": "City", "components": [{"type": "CityGenerator",
//     "description": "city/city.json", "seed": 0, "night": false}]}
//
// The description file is read and checked while the scene is being read
// (its field codec), so a bad file refuses the whole load with one line
// naming the file and field, and the scene that was running stays.
//
// When created it generates the plan and builds, under its own object, every
// non-visual thing the game looks for (see city_names.h): sector colliders
// merged into mesh colliders (ground and kerbs "Collider" on Terrain,
// buildings on Walls, street furniture and parked cars "Collider"), the
// NavSurfaces the navigation bake reads, lane paths and walking loops as
// SplinePaths, lane runner and walker places, traffic hand-over nodes, the
// 40-node waypoint loop with its spawn points and activator zones, the
// vehicle markers, police spawn points, hazard volumes and pick-up places.
// The optional templates below are copied at those places, with the fields
// the game's behaviours need set through the registry; without them plain
// marker objects stand there. The look (meshes, sky, sun or moon, lamps) is
// made from the same plan by buildCityVisuals (city_visuals.h).
#include <memory>
#include <string>
#include <vector>

#include "engine/city/city_description.h"
#include "engine/city/city_plan.h"
#include "engine/core/behaviour.h"
#include "engine/core/field_codec.h"
#include "engine/core/template.h"

namespace engine::city {

// A city description file under the assets folder, read and checked when the
// scene data is read.
struct CityFile {
  std::string path;  // "city/city.json", relative to the assets folder
  std::shared_ptr<const CityDescription> description;
};

class CityGenerator : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  CityFile description;
  int seed = 0;          // 0: the description's own seed
  bool night = false;    // the look: lamps and windows lit
  bool visual = true;    // build the city's look (off for tools that need only the collision city)
  bool navigation = true;  // mark ground for the navigation bake
  // Copied at the places (each may be left out):
  TemplateRef lane_runner;     // CarAnimator + Traffic_System_Vehicle_Creator
  float lane_runner_spacing = 140;  // m along a lane loop between runners
  TemplateRef walker;          // People_SplineFollower
  float walker_spacing = 80;   // m along a walking loop between walkers
  TemplateRef parked_vehicle;  // Vehicle_Creator
  TemplateRef waypoint_spawn;  // Vehicles_WayPoints
  TemplateRef door;            // SciFiDoor with its two leaves, at shop facades
  TemplateRef target_range;    // two end posts and a ShootTargetMovement target, in the park
  TemplateRef fan;             // a wall fan whose rotor turns (AutoRotator)
  TemplateRef sign;            // a sign turning on its pole (AutoRotator)

  // --- run time --------------------------------------------------------------
  const CityPlan& plan() const { return plan_; }
  bool built() const { return built_; }
  // Seconds spent generating and building (for the load benchmark and logs).
  double generateSeconds() const { return generate_seconds_; }
  double buildSeconds() const { return build_seconds_; }

  void onCreate() override;

 private:
  CityPlan plan_;
  bool built_ = false;
  double generate_seconds_ = 0;
  double build_seconds_ = 0;
};

}  // namespace engine::city

namespace engine {
template <>
struct FieldCodec<city::CityFile> {
  static const char* typeName() { return "city description file"; }
  static bool read(FieldReader in, city::CityFile& v, LoadContext& ctx);
  static void write(const city::CityFile& v, FieldWriter out) { out.string(v.path); }
};
}  // namespace engine

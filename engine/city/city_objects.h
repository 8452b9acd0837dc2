#pragma once
// Builds the city's scene objects from a plan under one root object (see
// city_generator_component.h for the list and city_names.h for the names).
// Template copies are made under roots that stay inactive until every copy
// has its fields, so their behaviours see the generated values from their
// very first callback.
#include <vector>

#include "engine/city/city_plan.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/physics/mesh_collider.h"

namespace engine::city {

struct CityObjectOptions {
  bool night = false;
  bool visual = true;
  bool navigation = true;
  TemplateRef lane_runner;
  float lane_runner_spacing = 140;  // m
  TemplateRef walker;
  float walker_spacing = 80;  // m
  TemplateRef parked_vehicle;
  TemplateRef waypoint_spawn;
  // Props with behaviours, copied at their places (nothing stands there without one).
  TemplateRef door;
  TemplateRef target_range;
  TemplateRef fan;
  TemplateRef sign;
};

void buildCityObjects(Object& root, const CityPlan& plan, const CityObjectOptions& options);

// The static collision geometry of one sector, in world space.
struct SectorMeshes {
  CollisionMesh roads;      // road and junction tops, y = 0
  CollisionMesh walkable;   // sidewalks, kerb faces, lots' open ground, park, plaza, quay, verges, ramps
  CollisionMesh buildings;  // closed boxes
  CollisionMesh props;      // street furniture and parked cars, closed boxes
};
// Every sector's meshes, indexed like plan.sectors.
std::vector<SectorMeshes> sectorMeshes(const CityPlan& plan);

}  // namespace engine::city

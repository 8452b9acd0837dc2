#pragma once
// The small description a city is generated from (assets/city/city.json):
// grid, block and road sizes, where the park, plaza, avenue and waterfront
// go, districts, landmarks and hand-placed overrides. The generator turns it
// and a seed into a CityPlan; the same description and seed give the same plan.
//
// Read through the checked readers of engine/core: a missing field, a wrong
// kind or a value out of its range refuses the whole file with one line that
// names the file and the field ("assets/city/city.json: field 'block_width':
// expected a number from 40 to 200, got 12").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/city/city_plan.h"

namespace engine::city {

struct DistrictArea {
  District district = District::Residential;
  int min_column = 0, min_row = 0, max_column = 0, max_row = 0;  // blocks, inclusive
  float min_height = 8, max_height = 24;                          // m, buildings
  float shop_chance = 0.3f;                                       // 0..1, per lot on a street
};

// A tall building that stands out, on one block.
struct Landmark {
  std::string name;
  int column = 0, row = 0;
  float height = 120;  // m
  BuildingStyle style = BuildingStyle::Tower;
};

// A block whose kind is forced (a second plaza, a block left as a car park...).
struct BlockOverride {
  int column = 0, row = 0;
  BlockKind kind = BlockKind::Buildings;
  bool alley = false;  // force an alley through it (only for building blocks)
};

struct CityDescription {
  uint64_t seed = 1;  // used when the scene gives none
  int columns = 9, rows = 9;       // blocks along x and along z
  float block_width = 90;          // m, along x, kerb to kerb
  float block_depth = 90;          // m, along z
  float street_width = 12;         // m, kerb to kerb: a lane each way and parking strips
  float avenue_width = 22;         // m: two lanes each way, median, parking strips
  int avenue_line = 4;             // which north-south road (0..columns) is the avenue
  float sidewalk_width = 4;        // m
  float kerb_height = 0.15f;       // m
  float lane_width = 3.5f;         // m
  float alley_width = 5;           // m
  float alley_chance = 0.35f;      // 0..1, per building block
  float edge_margin = 30;          // m of ground outside the ring road, west, east and north
  float promenade_depth = 18;      // m, the waterfront quay south of the south ring road
  float water_depth = 60;          // m of water from the quay to the map edge
  int park_column = 2, park_row = 6;
  int plaza_column = 5, plaza_row = 4;
  int ramps = 4;
  float parked_car_spacing = 30;   // m, mean distance between parked cars along a kerb
  float lamp_spacing = 24;         // m along a sidewalk
  std::vector<DistrictArea> districts;
  std::vector<Landmark> landmarks;
  std::vector<BlockOverride> overrides;
};

// Reads a description from JSON text. On failure returns false and `error`
// holds one line naming `file` and the field; `out` is left unchanged.
bool readCityDescription(std::string_view json_text, const std::string& file, CityDescription& out,
                         std::string& error);

}  // namespace engine::city

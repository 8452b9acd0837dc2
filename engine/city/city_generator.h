#pragma once
// The city generator: a CityDescription and a seed in, a CityPlan out. Pure
// (no GL, no World, no files): the same description and seed always give the
// same plan, on every machine (its random source is our own integer generator,
// not the standard library's distributions, whose results differ between
// library versions).
//
// The layout: a grid of description.columns x rows blocks between straight
// two-way roads; road line `avenue_line` (north-south) is the wider avenue;
// the outermost roads form a ring; south of the ring lies the waterfront quay
// and the water; the park and plaza take one block each. Traffic runs round
// each block clockwise on the kerb-side lanes (right turns only, so no two
// traffic paths cross in a junction), round the whole grid anticlockwise on
// the outer lanes of the ring, and up and down the avenue's inner lanes.
#include <cstdint>

#include "engine/city/city_description.h"
#include "engine/city/city_plan.h"

namespace engine::city {

CityPlan generateCity(const CityDescription& description, uint64_t seed);

// The description the game ships (the values of assets/city/city.json), for
// tests and tools that need a city without files.
CityDescription defaultCityDescription();

}  // namespace engine::city

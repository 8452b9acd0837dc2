#pragma once
// The city's look from its plan: what the builder calls to make the visible
// city under one object. Until the renderer's city meshes take over, a plain
// stand-in: ground, raised blocks, water, buildings and lamp posts as boxes.
#include "engine/city/city_plan.h"
#include "engine/core/object.h"

namespace engine::city {

void buildCityVisual(Object& root, const CityPlan& plan, bool night);

}  // namespace engine::city

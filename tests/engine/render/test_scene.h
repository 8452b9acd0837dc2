#pragma once
// Small scenes built in code for the renderer's tests.
#include "engine/core/world.h"

namespace engine::testing {

// A sun (shadows on), an environment (day or night), ground.
void addSunAndSky(World& world, bool night);
// A camera at `pos` looking at `target`.
Object* addCamera(World& world, const Vec3& pos, const Vec3& target, float fov = 55.0f);
// A street corner: roads, pavements, facade-textured blocks, lamps, trees,
// the player vehicles parked along the road and a few people.
void buildStreet(World& world, bool night);
// The ten player vehicles in a row for a line-up shot.
void buildLineUp(World& world, bool night);

}  // namespace engine::testing

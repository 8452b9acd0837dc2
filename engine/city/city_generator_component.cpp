/*
 * Turns a city description named in scene data into a plan and then into scene objects. The field
 * codec runs first, while the scene is read, and leaves a parsed description in the component's
 * field. onCreate then takes that description, generates the plan from it and a seed, and hands
 * the plan with the scene's options to the object builder.
 */
#include "engine/city/city_generator_component.h"

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/city/city_generator.h"
#include "engine/city/city_names.h"
#include "engine/city/city_objects.h"
#include "engine/core/file_system.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"

namespace engine {

// Fills `v` only after the path, the file and its contents have all passed, so a failed read
// leaves the previous value untouched.
bool FieldCodec<city::CityFile>::read(FieldReader in, city::CityFile& v, LoadContext& ctx) {
  if (!in.isString()) return ctx.fail(std::string("expected a file path, got ") + in.kindName());
  const std::string& rel = in.asString();
  // Inside the assets folder only: no absolute paths, no climbing out.
  if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string::npos || rel.find('\\') != std::string::npos)
    return ctx.fail("\"" + rel + "\" is not a file under the assets folder");
  // With no current world the path resolves against "assets" in the working directory, through the
  // real file system.
  World* world = World::current();
  const std::filesystem::path assets = world ? world->scenes().assetsDir() : std::filesystem::path("assets");
  FileSystem& fs = world && world->options().file_system ? *world->options().file_system : FileSystem::real();
  const std::filesystem::path file = assets / rel;
  const auto text = fs.readFile(file);
  if (!text) return ctx.fail("city description " + file.string() + " not found");
  auto d = std::make_shared<city::CityDescription>();
  std::string error;
  if (!city::readCityDescription(*text, file.string(), *d, error)) return ctx.fail(error);
  // Keeps the path as the scene gave it, not the joined one, because write() puts this string back
  // into scene data.
  v.path = rel;
  v.description = std::move(d);
  return true;
}

}  // namespace engine

namespace engine::city {

ENGINE_REGISTER(CityGenerator) {
  t.field("description", &CityGenerator::description);
  t.field("seed", &CityGenerator::seed);
  t.field("night", &CityGenerator::night);
  t.field("visual", &CityGenerator::visual);
  t.field("navigation", &CityGenerator::navigation);
  t.field("lane_runner", &CityGenerator::lane_runner);
  t.field("lane_runner_spacing", &CityGenerator::lane_runner_spacing);
  t.field("walker", &CityGenerator::walker);
  t.field("walker_spacing", &CityGenerator::walker_spacing);
  t.field("parked_vehicle", &CityGenerator::parked_vehicle);
  t.field("waypoint_spawn", &CityGenerator::waypoint_spawn);
  t.field("door", &CityGenerator::door);
  t.field("target_range", &CityGenerator::target_range);
  t.field("fan", &CityGenerator::fan);
  t.field("sign", &CityGenerator::sign);
}

void CityGenerator::onCreate() {
  using Clock = std::chrono::steady_clock;
  // Returning here leaves plan_ empty and built() false.
  if (!description.description) {
    Log::error(gameObject()->path() + ": CityGenerator has no city description (field 'description')");
    return;
  }
  const auto t0 = Clock::now();
  const CityDescription& d = *description.description;
  // Zero and negative seeds both fall back to the description's: 7 gives 7, while 0 or -5 gives
  // d.seed.
  plan_ = generateCity(d, seed > 0 ? uint64_t(seed) : d.seed);
  const auto t1 = Clock::now();

  CityObjectOptions options;
  options.night = night;
  options.visual = visual;
  options.navigation = navigation;
  options.lane_runner = lane_runner;
  // The builder divides loop length by this spacing to get its count, so the floor rules out zero
  // and caps the crowd: a spacing of 5 becomes 20, and a 400 m loop gets 20 runners, not 80.
  options.lane_runner_spacing = std::max(20.0f, lane_runner_spacing);
  options.walker = walker;
  options.walker_spacing = std::max(10.0f, walker_spacing);
  options.parked_vehicle = parked_vehicle;
  options.waypoint_spawn = waypoint_spawn;
  options.door = door;
  options.target_range = target_range;
  options.fan = fan;
  options.sign = sign;
  buildCityObjects(*gameObject(), plan_, options);
  built_ = true;
  const auto t2 = Clock::now();
  // Both spans share t1, so they don't overlap; the build span includes the visuals when `visual`
  // is on.
  generate_seconds_ = std::chrono::duration<double>(t1 - t0).count();
  build_seconds_ = std::chrono::duration<double>(t2 - t1).count();
}

}  // namespace engine::city

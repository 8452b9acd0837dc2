/*
 * Turns a city plan into the drawn city: sky and sun, static geometry merged per sector, and
 * glowing cards at the lamps by night. Ground pieces are written into one shared MeshBuilder and
 * flushed into a StaticBatch piece by piece, while library meshes such as props and cars go to the
 * batch directly with a pose. The batch is built into sector objects at the end, and the light
 * cards are then hung on those objects by name. Varied looks come from hashes of plan data, so the
 * same plan gives the same city each time. Camera viewpoints and the fog density are worked out
 * from the plan alone and need no world.
 */
#include "engine/city/city_visuals.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/content/city_atlas.h"
#include "engine/render/content/city_kit.h"
#include "engine/render/content/library.h"
#include "engine/render/content/vehicles.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/light_cards.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/static_batch.h"

namespace engine::city {

namespace ca = city_atlas;
namespace kit = citykit;

namespace {

// Street detail is drawn to this distance (m); blocks go on to the fog.
constexpr float kDetailReach = 190.0f;
// Paint reaches further than the street detail, so lines, kerb strips and light pools are still
// drawn where the lamps and props have already dropped out.
constexpr float kPaintReach = 240.0f;

// Mixes the bits so that neighbouring inputs give unrelated results. Unsigned overflow wraps by
// design, and each step can be undone, so two different inputs never share a result; 0 stays 0.
uint32_t hashOf(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  return h ^ (h >> 16);
}
// Hashes a ground point in steps of 0.1 m and ignores its height: x = 12.34 counts as 123. Moving
// an object by less than a step usually keeps its look, while a larger move may change it.
uint32_t hashOf(const Vec3& p) { return hashOf(uint32_t(int(p.x * 10.0f)) * 73856093u ^ uint32_t(int(p.z * 10.0f)) * 19349663u); }

// Converts corner form to centre and half size. The floor of 0.05 keeps an empty rectangle from
// becoming a piece of no area; it comes out 0.1 m wide instead.
kit::Rect rectOf(const Rect& r) {
  kit::Rect k;
  k.center = {(r.min_x + r.max_x) * 0.5f, (r.min_z + r.max_z) * 0.5f};
  k.half = {std::max(0.05f, r.width() * 0.5f), std::max(0.05f, r.depth() * 0.5f)};
  return k;
}

// The matrix scales first, then turns, then moves, so a model grows about its own foot and not
// about the world origin. Yaw 90 turns the model's +Z to +X, as in the plan.
Mat4 poseOf(const Vec3& p, float yaw_degrees, float scale = 1.0f) {
  Mat4 m = glm::translate(Mat4(1.0f), p);
  m = glm::rotate(m, glm::radians(yaw_degrees), Vec3(0, 1, 0));
  if (scale != 1.0f) m = glm::scale(m, Vec3(scale));
  return m;
}

// Facade colours a style picks from (sRGB), warm and clean.
Color wallColour(BuildingStyle style, uint32_t v) {
  static constexpr Color office[] = {{0.86f, 0.86f, 0.84f}, {0.78f, 0.82f, 0.86f}, {0.9f, 0.86f, 0.78f}, {0.72f, 0.74f, 0.78f}};
  static constexpr Color apartment[] = {{0.95f, 0.88f, 0.74f}, {0.92f, 0.78f, 0.66f}, {0.84f, 0.88f, 0.8f},
                                        {0.96f, 0.93f, 0.86f}, {0.86f, 0.72f, 0.62f}, {0.78f, 0.84f, 0.9f}};
  static constexpr Color brick[] = {{0.74f, 0.42f, 0.32f}, {0.66f, 0.36f, 0.28f}, {0.8f, 0.55f, 0.4f}, {0.6f, 0.42f, 0.36f}};
  static constexpr Color tower[] = {{0.7f, 0.8f, 0.9f}, {0.62f, 0.74f, 0.8f}, {0.8f, 0.84f, 0.88f}};
  static constexpr Color warehouse[] = {{0.7f, 0.68f, 0.62f}, {0.6f, 0.62f, 0.6f}, {0.72f, 0.6f, 0.5f}};
  // Each remainder must match the length of its palette. Shops share the apartment colours through
  // the return after the switch.
  switch (style) {
    case BuildingStyle::Office: return office[v % 4];
    case BuildingStyle::Brick: return brick[v % 4];
    case BuildingStyle::Tower: return tower[v % 3];
    case BuildingStyle::Warehouse: return warehouse[v % 3];
    case BuildingStyle::Apartment:
    case BuildingStyle::Shop: break;
  }
  return apartment[v % 6];
}

// Towers read bit 2 of v and shops bit 1, so v = 6 gives an office tile to a tower and brick to a
// shop. The other styles ignore v.
int facadeTile(BuildingStyle style, uint32_t v) {
  switch (style) {
    case BuildingStyle::Office: return ca::kOffice;
    case BuildingStyle::Brick: return ca::kBrick;
    case BuildingStyle::Tower: return (v & 4) ? ca::kOffice : ca::kGlass;
    case BuildingStyle::Warehouse: return ca::kBrick;
    case BuildingStyle::Shop: return (v & 2) ? ca::kBrick : ca::kApartment;
    case BuildingStyle::Apartment: break;
  }
  return ca::kApartment;
}

// The side bit (citykit::BuildingLook::shop_sides) a facade of that yaw is on.
uint32_t sideOfYaw(float yaw) {
  // Rounds to the nearest quarter turn, and the mask wraps it into 0..3, negative angles included:
  // -90 becomes -1, then 3, the -x side; 360 becomes 4, then 0.
  const int q = int(std::lround(yaw / 90.0f)) & 3;  // 0: +z, 1: +x, 2: -z, 3: -x
  static constexpr uint32_t bits[4] = {1u << 2, 1u << 1, 1u << 0, 1u << 3};
  return bits[q];
}

// Writes one lot's building into b and leaves the flush to the caller. Its choices follow from the
// lot alone, so adding or removing other lots does not change it.
void addBuilding(MeshBuilder& b, const Lot& lot) {
  const uint32_t v = hashOf(lot.variant * 2654435761u + 17u);
  kit::BuildingLook L;
  L.footprint = rectOf(lot.footprint);
  // Very low lots are still drawn 4 m tall.
  L.height = std::max(4.0f, lot.height);
  L.facade = facadeTile(lot.style, v);
  // Shifts out the three low bits, which facadeTile draws on, so that the wall colour does not
  // simply follow the facade choice.
  L.wall = wallColour(lot.style, v >> 3);
  L.trim = {0.8f, 0.79f, 0.76f};
  L.seed = v;
  // The condition covers both tests: a shop front on a building of another style also gets a shop
  // side, the one its yaw faces.
  L.shop_sides = lot.shop_front || lot.style == BuildingStyle::Shop ? sideOfYaw(lot.yaw) : 0u;
  L.roof_color = {0.5f, 0.5f, 0.52f};
  if (lot.roof == RoofKind::Gable) {
    L.roof = kit::Roof::Pitched;
    static constexpr Color tiles[] = {{0.62f, 0.3f, 0.22f}, {0.42f, 0.3f, 0.26f}, {0.36f, 0.4f, 0.46f}};
    L.roof_color = tiles[v % 3];
  }
  // Stepped buildings of 20 m or less get no crown and are built in one piece by the last line.
  if (lot.roof == RoofKind::Stepped && L.height > 20.0f) {
    // A set-back crown on the upper third.
    kit::BuildingLook crown = L;
    // The crown was copied before this cut, so it still knows the full height. For a 30 m lot the
    // lower part becomes 19.8 m, the crown starts at 20.5 m and is 9.5 m tall, which brings the
    // top back to 30 m.
    L.height = L.height * 0.66f;
    kit::building(b, L);
    // The crown stands high above the street, so it gets no shop windows.
    crown.shop_sides = 0;
    crown.footprint.half = L.footprint.half * 0.72f;
    crown.footprint.center = L.footprint.center;
    crown.seed = v ^ 0x5bd1e995u;
    const float base = L.height + 0.7f;
    kit::BuildingLook c = crown;
    c.height = crown.height - base;
    // The crown is built from ground level in a builder of its own and lifted by base as it is
    // appended. The transform is reset afterwards so that it does not stay on the caller's
    // builder.
    MeshBuilder upper;
    kit::building(upper, c);
    b.setTransform(glm::translate(Mat4(1.0f), Vec3(0, base, 0)));
    b.append(upper.buildValue("crown"));
    b.resetTransform();
    return;
  }
  kit::building(b, L);
}

EnvironmentLook cityDay(float fog) {
  EnvironmentLook l = EnvironmentLook::day();
  l.sky_zenith = {0.33f, 0.55f, 0.86f};
  l.sky_horizon = {0.86f, 0.86f, 0.84f};
  // Fog takes the horizon colour, so distant blocks fade into the sky without a visible edge. Keep
  // this after the horizon is set, as it copies the value; the night look does the same.
  l.fog_color = l.sky_horizon;
  l.ground = {0.5f, 0.5f, 0.48f};
  l.fog_density = fog;
  l.ambient_sky = {0.66f, 0.74f, 0.92f};
  l.ambient_ground = {0.5f, 0.44f, 0.36f};
  l.ambient_intensity = 0.5f;
  return l;
}

EnvironmentLook cityNight(float fog) {
  EnvironmentLook l = EnvironmentLook::night();
  l.sky_zenith = {0.012f, 0.02f, 0.06f};
  l.sky_horizon = {0.10f, 0.11f, 0.2f};
  l.fog_color = l.sky_horizon;
  l.fog_density = fog;
  l.ambient_sky = {0.26f, 0.32f, 0.58f};
  l.ambient_ground = {0.14f, 0.1f, 0.1f};
  l.ambient_intensity = 0.32f;
  l.window_intensity = 1.5f;
  l.lamps = 1.0f;
  l.stars = 1.0f;
  return l;
}

// Filled on the first call and kept from then on. It holds pointers into the list allVehicles()
// returns, so that list must stay in place for as long as this one is used. The result can be
// empty, which callers have to check.
const std::vector<const VehicleSpec*>& parkedCarSpecs() {
  static const std::vector<const VehicleSpec*> specs = [] {
    std::vector<const VehicleSpec*> out;
    for (const VehicleSpec& s : allVehicles())
      if (s.kind == VehicleKind::Car && s.name != "car_police") out.push_back(&s);  // no police car left at a kerb
    return out;
  }();
  return specs;
}

// The palette has eight entries to match the remainder; an added colour needs both changed.
Color carPaint(uint32_t v) {
  static constexpr Color paints[] = {{0.75f, 0.1f, 0.08f}, {0.1f, 0.22f, 0.5f}, {0.88f, 0.88f, 0.86f}, {0.12f, 0.12f, 0.13f},
                                     {0.55f, 0.57f, 0.6f}, {0.15f, 0.38f, 0.25f}, {0.9f, 0.7f, 0.1f}, {0.45f, 0.15f, 0.3f}};
  return paints[v % 8];
}

}  // namespace

// Views come in a fixed order, but those whose feature the plan lacks are left out, so look one up
// by name and not by index. The high view is there for any plan.
std::vector<CityView> cityViewpoints(const CityPlan& plan) {
  std::vector<CityView> views;
  // Measures the distance from the world origin, which is the middle of the city; height is
  // ignored.
  auto nearestCentre = [](const Vec3& p) { return glm::length(Vec2(p.x, p.z)); };
  // The avenue: on its kerb-side lane near the middle of the city, looking along it.
  const Road* avenue = nullptr;
  // Compares avenues by their midpoints. On a tie the earlier one in the plan stays.
  for (const Road& r : plan.roads)
    if (r.kind == RoadKind::Avenue &&
        (!avenue || nearestCentre((r.start + r.end) * 0.5f) < nearestCentre((avenue->start + avenue->end) * 0.5f)))
      avenue = &r;
  if (avenue) {
    // The avenue must have some length, since normalizing divides by it.
    const Vec3 d = glm::normalize(avenue->end - avenue->start);
    const Vec3 side(d.z, 0, -d.x);
    const Vec3 eye = avenue->start + d * 12.0f + side * (avenue->width * 0.25f) + Vec3(0, 2.4f, 0);
    views.push_back({"Avenue", eye, eye + d * 80.0f + Vec3(0, 1.5f, 0)});
  }
  // An intersection near the middle, from a corner of its sidewalk.
  const Intersection* junction = nullptr;
  for (const Intersection& in : plan.intersections)
    if (!junction || nearestCentre(in.centre) < nearestCentre(junction->centre)) junction = &in;
  if (junction) {
    // On the southern approach, in its lane, looking across the junction.
    const Vec3 c = junction->centre;
    const float half = junction->area.depth() * 0.5f;
    // South is towards -z. With a 12 m junction the eye is 22 m south of the centre and the target
    // 26 m north of it, so the view spans the whole crossing.
    const Vec3 eye(c.x + 2.0f, 2.6f, c.z - half - 16.0f);
    views.push_back({"Intersection", eye, c + Vec3(-4.0f, 1.5f, half + 20.0f)});
  }
  if (!plan.parks.empty()) {
    const Rect& a = plan.parks[0].area;
    // The eye is 15% in from the low corner and the target 80% across, so the view runs along the
    // park's diagonal at any park size.
    const Vec3 eye(a.min_x + a.width() * 0.15f, plan.kerb_height + 1.8f, a.min_z + a.depth() * 0.15f);
    views.push_back({"Park", eye, a.centre(plan.kerb_height + 2.0f) + Vec3(a.width() * 0.3f, 0, a.depth() * 0.3f)});
  }
  if (!plan.waterfronts.empty()) {
    const Waterfront& w = plan.waterfronts[0];
    const Rect& p = w.promenade;
    const Vec3 eye(p.min_x + p.width() * 0.3f, w.quay_height + 2.0f, p.min_z + p.depth() * 0.35f);
    // Looks mostly along the quay and a little towards -z, the side the water lies on.
    views.push_back({"Waterfront", eye, eye + Vec3(60.0f, -1.0f, -18.0f)});
  }
  {
    // High over the city's south-west, looking north-east over many blocks.
    const float s = plan.size;
    // The position scales with the city but the height does not: for an 800 m city the eye is at x
    // = -96, z = -176 and still 95 m up.
    const Vec3 eye(-s * 0.12f, 95.0f, -s * 0.22f);
    views.push_back({"High", eye, Vec3(s * 0.08f, 0.0f, s * 0.1f)});
  }
  const Alley* alley = nullptr;
  for (const Alley& a : plan.alleys)
    if (!alley || nearestCentre((a.a + a.b) * 0.5f) < nearestCentre((alley->a + alley->b) * 0.5f)) alley = &a;
  if (alley) {
    const Vec3 d = glm::normalize(alley->b - alley->a);
    const Vec3 eye = alley->a + d * 4.0f + Vec3(0, plan.kerb_height + 1.8f, 0);
    views.push_back({"Alley", eye, alley->b + Vec3(0, plan.kerb_height + 3.0f, 0)});
  }
  return views;
}

float cityFogDensity(const CityPlan& plan, bool night) {
  // Whole (2.3 / density, see the renderer) a little past half the city's
  // side: from the middle the edge melts into the haze.
  const float reach = std::clamp(plan.size * 0.58f, 250.0f, 800.0f);
  // A 1000 m city has a reach of 580 m and a day density of about 0.0040. The limits take over for
  // cities below about 431 m and above about 1379 m. At night the haze is 1.2 times as dense, so
  // it closes in sooner.
  return 2.3f / reach * (night ? 1.2f : 1.0f);
}

// Builds everything under a new root object and returns it; stats may be null. The sun, lamp glow,
// light cards and light pools are settled here from the night flag, so changing the Environment's
// flag later does not change them.
Object* buildCityVisuals(World& world, const CityPlan& plan, bool night, CityVisualStats* stats) {
  CityVisualStats st;
  Object* root = world.createObject("City_Visuals");
  const float kerb = plan.kerb_height;
  // The tiling loops below step by this value, so a zero from the plan would keep them from
  // ending. Anything up to 1 m falls back to 100 m.
  const float sector = plan.sector_size > 1.0f ? plan.sector_size : 100.0f;

  // --- sky, sun or moon -----------------------------------------------------
  Object* sky = world.createObject("City_Sky", root);
  auto* env = sky->addComponent<Environment>();
  env->night = night;
  // Both looks are filled whichever is in use; the flag above says which one applies.
  env->day_look = cityDay(cityFogDensity(plan, false));
  env->night_look = cityNight(cityFogDensity(plan, true));
  Object* sun = world.createObject("City_Sun", root);
  auto* light = sun->addComponent<Light>();
  light->kind = LightKind::Directional;
  if (night) {
    sun->setEulerAngles({52, 150, 0});
    light->color = {0.55f, 0.62f, 0.85f};
    light->intensity = 0.16f;
    light->shadows = false;
  } else {
    // Warm mid-afternoon light from the south-west: long shadows across the streets.
    sun->setEulerAngles({36, 42, 0});
    light->color = {1.0f, 0.9f, 0.76f};
    light->intensity = 1.15f;
    light->shadows = true;
  }

  // --- static geometry, per sector ------------------------------------------
  StaticBatch batch(sector);
  Rect extent = plan.bounds();
  if (!plan.sectors.empty()) {
    // Only the low corner is gathered over all sectors, because only that is used: it anchors the
    // batch's grid and the ground tiles, so both line up with the plan's sectors.
    extent = plan.sectors[0].bounds;
    for (const Sector& s : plan.sectors) {
      extent.min_x = std::min(extent.min_x, s.bounds.min_x);
      extent.min_z = std::min(extent.min_z, s.bounds.min_z);
    }
  }
  batch.setOrigin({extent.min_x, extent.min_z});
  const TextureRef atlas(ca::kTextureName);
  // Three materials share one atlas and differ in reach and shadows. The main one sets no distance
  // limit here, and paint casts no shadow because it lies flat on the ground.
  const int main = batch.material({.texture = atlas});
  const int detail = batch.material({.texture = atlas, .max_distance = kDetailReach});
  const int paint = batch.material({.texture = atlas, .cast_shadows = false, .max_distance = kPaintReach});
  // Geometry is written per piece into a builder and handed to the batch,
  // which files it under the sector of the piece's centre.
  MeshBuilder b;
  // Call this after each piece: two pieces flushed together would be filed as one, under a centre
  // that may belong to neither. The fresh builder also drops the paint settings and transform, so
  // the next piece has to set its own.
  auto flush = [&](int material) {
    if (b.vertexCount() == 0) return;
    const Mesh m = b.buildValue("piece");
    batch.add(m, Mat4(1.0f), material);
    b = MeshBuilder();
  };

  // Ground under everything, one piece a sector so it culls with it.
  const Rect city = plan.bounds();
  // The 0.1 m slack stops rounding from adding a sliver row at the far edge. From -400 in steps of
  // 100 the last tile starts at 300.
  for (float x = extent.min_x; x < city.max_x - 0.1f; x += sector)
    for (float z = extent.min_z; z < city.max_z - 0.1f; z += sector) {
      Rect piece{x, z, std::min(x + sector, city.max_x), std::min(z + sector, city.max_z)};
      // Not over the water (it lies below the ground line).
      for (const Waterfront& w : plan.waterfronts)
        if (w.water.overlaps(piece) && w.water.min_x <= piece.min_x && w.water.max_x >= piece.max_x)
          piece.min_z = std::max(piece.min_z, w.water.max_z);
      // Water that spans the tile's full width has raised min_z to the shore. With water up to z =
      // -340, a tile from -400 to -300 keeps only its last 40 m, and one wholly in the water ends
      // up with a negative depth and is skipped here.
      if (piece.max_z - piece.min_z < 0.1f) continue;
      // Lies 2 cm below the road level, so roads drawn over it do not flicker against it.
      kit::groundRect(b, rectOf(piece), -0.02f, ca::kConcrete, {0.62f, 0.62f, 0.6f});
      flush(main);
    }

  // Roads and junctions.
  for (const Road& r : plan.roads) {
    if (r.kind == RoadKind::Alley) continue;  // drawn with the alleys
    kit::RoadLook look;
    look.width = r.width;
    look.lanes_forward = look.lanes_backward = std::max(1, r.lanes_each_way);
    look.edge_lines = false;  // the plan's markings paint the lines
    b.paint(Paint::tiled({0.78f, 0.78f, 0.8f}, ca::kAsphalt));
    const Vec2 a(r.start.x, r.start.z), c(r.end.x, r.end.z);
    const float len = glm::length(c - a);
    // Skips stubs before the division by len below.
    if (len < 0.1f) continue;
    const Vec2 dir = (c - a) / len, side(dir.y, -dir.x);
    const float hw = r.width * 0.5f;
    kit::Rect strip;
    strip.center = (a + c) * 0.5f;
    strip.half = {hw, len * 0.5f};
    // Vec2 holds z in its y, so this is the plan's yaw: a road along +X gives 90 degrees. The
    // strip's long side is its local z, which the yaw turns onto the road.
    strip.yaw = glm::degrees(std::atan2(dir.x, dir.y));
    kit::groundRect(b, strip, 0.0f, ca::kAsphalt, {0.78f, 0.78f, 0.8f});
    (void)side;
    flush(main);
  }
  for (const Intersection& in : plan.intersections) {
    // Sits 2 mm above the roads so that the junction surface wins wherever a road runs into it.
    kit::groundRect(b, rectOf(in.area), 0.002f, ca::kAsphalt, {0.76f, 0.76f, 0.78f});
    flush(main);
  }
  for (const Marking& m : plan.markings) {
    const Color white{0.92f, 0.92f, 0.9f}, yellow{0.96f, 0.76f, 0.18f};
    const Vec2 a(m.a.x, m.a.z), c(m.b.x, m.b.z);
    // Lifts the paint off the asphalt, well enough to clear the raised junction surfaces only if
    // the lift stays above their 2 mm.
    const float y = m.a.y + kit::kMarkingLift;
    switch (m.kind) {
      case MarkingKind::CentreDashed: kit::paintLine(b, a, c, m.width, y, yellow, 3.0f, 3.0f); break;
      case MarkingKind::CentreDouble: kit::paintLine(b, a, c, m.width, y, yellow); break;
      case MarkingKind::LaneDivider: kit::paintLine(b, a, c, m.width, y, white, 3.0f, 6.0f); break;
      // Stop lines are at least 0.4 m wide even where the plan keeps the thin default of 0.15 m.
      case MarkingKind::StopLine: kit::paintLine(b, a, c, std::max(m.width, 0.4f), y, white); break;
      case MarkingKind::Edge: kit::paintLine(b, a, c, m.width, y, white); break;
    }
    flush(paint);
  }
  for (const Crossing& cr : plan.crossings) {
    const float a = glm::radians(cr.yaw);
    // Points across the road along the crossing's yaw. With yaw 90 and a length of 10 m the zebra
    // runs from 5 m west to 5 m east of its centre.
    const Vec2 across(std::sin(a), std::cos(a));
    const Vec2 c(cr.centre.x, cr.centre.z);
    kit::zebra(b, c - across * (cr.length * 0.5f), c + across * (cr.length * 0.5f), cr.width, cr.centre.y + kit::kMarkingLift);
    flush(paint);
  }

  // Blocks: a raised slab to the kerb line, sidewalk on top, the block's
  // own ground inside.
  for (const Block& bl : plan.blocks) {
    // The slab starts at the same -0.02 as the ground below, so no gap shows under the kerb face.
    // The inner ground then lies 4 mm above the slab's top to avoid flicker.
    kit::slab(b, rectOf(bl.area), -0.02f, kerb, ca::kSidewalk, {0.86f, 0.85f, 0.82f}, ca::kConcrete,
              {0.74f, 0.73f, 0.7f}, 6.0f);
    switch (bl.kind) {
      case BlockKind::Buildings:
        kit::groundRect(b, rectOf(bl.inner), kerb + 0.004f, ca::kPlaza, {0.72f, 0.7f, 0.66f});
        break;
      case BlockKind::Park: kit::groundRect(b, rectOf(bl.inner), kerb + 0.004f, ca::kGrass, {1, 1, 1}); break;
      case BlockKind::Plaza: kit::groundRect(b, rectOf(bl.inner), kerb + 0.004f, ca::kPlaza, {1.0f, 0.97f, 0.92f}); break;
      case BlockKind::Waterfront: kit::groundRect(b, rectOf(bl.inner), kerb + 0.004f, ca::kPlaza, {0.9f, 0.88f, 0.84f}); break;
    }
    flush(main);
  }
  for (const Rect& v : plan.verges) {
    kit::slab(b, rectOf(v), -0.02f, kerb, ca::kGrass, {0.92f, 0.95f, 0.9f}, ca::kConcrete, {0.74f, 0.73f, 0.7f}, 6.0f);
    flush(main);
  }
  for (const Kerb& k : plan.kerbs) {
    // Kerb stones: a pale strip along the edge of the sidewalk.
    kit::paintLine(b, {k.a.x, k.a.z}, {k.b.x, k.b.z}, k.width, k.height + 0.003f, {0.8f, 0.8f, 0.78f});
    flush(paint);
  }
  for (const Park& p : plan.parks) {
    // The condition comes down to i below the point count, with at least two points. The remainder
    // in the body closes the loop: four points give four segments, the last from point 3 back to
    // point 0.
    for (size_t i = 0; i + 1 < p.path.size() + 1 && p.path.size() >= 2; ++i) {
      const Vec3 a = p.path[i], c = p.path[(i + 1) % p.path.size()];
      b.paint(Paint::tiled({1, 1, 1}, ca::kPath));
      // The tiny offset keeps two coinciding points from dividing by zero.
      const Vec2 d = glm::normalize(Vec2(c.x - a.x, c.z - a.z) + Vec2(1e-6f));
      const Vec2 s(-d.y * 1.5f, d.x * 1.5f);
      kit::Rect seg;
      seg.center = {(a.x + c.x) * 0.5f, (a.z + c.z) * 0.5f};
      // Each 3 m wide segment runs 1.5 m past both its points, so the outer side of a bend is
      // filled. A 10 m stretch is drawn 13 m long.
      seg.half = {1.5f, glm::length(Vec2(c.x - a.x, c.z - a.z)) * 0.5f + 1.5f};
      seg.yaw = glm::degrees(std::atan2(d.x, d.y));
      // Overlapping ends would flicker at equal heights, so segments that follow each other in the
      // list differ by a millimetre or two.
      kit::groundRect(b, seg, kerb + 0.01f + 0.001f * float(i % 3), ca::kPath, {1, 1, 1}, 4.0f);
      (void)s;
      flush(main);
    }
    // A pond of width 0 means none. The water lies 0.25 m below the kerb height, with its rim just
    // above the grass.
    if (p.pond.width() > 0.5f) {
      kit::water(b, rectOf(p.pond), kerb - 0.25f, kerb + 0.02f, 0xf);
      flush(main);
    }
  }
  for (const Plaza& p : plan.plazas) {
    // The radius is passed as a uniform scale, so the mesh has to be modelled with a radius of 1
    // for the plan's size to come out right.
    batch.add(*ContentLibrary::instance().mesh("fountain"), poseOf(p.fountain, 0.0f, p.fountain_radius), detail,
              {1, 1, 1, 1}, 1.0f, 0.0f, false);
  }
  for (const Waterfront& w : plan.waterfronts) {
    kit::slab(b, rectOf(w.promenade), -0.02f, w.quay_height, ca::kPlaza, {0.92f, 0.88f, 0.8f}, ca::kConcrete,
              {0.7f, 0.68f, 0.64f}, 6.0f);
    flush(main);
    // The water in sector-sized pieces (it runs past the map edge).
    const Rect& wr = w.water;
    for (float x = wr.min_x; x < wr.max_x - 0.1f; x += sector)
      for (float z = wr.min_z; z < wr.max_z - 0.1f; z += sector) {
        const Rect piece{x, z, std::min(x + sector, wr.max_x), std::min(z + sector, wr.max_z)};
        // Only pieces that touch the water's +z edge border the quay, so only they get that side's
        // bit, the same bit 2 that sideOfYaw uses for +z.
        const bool quay_side = piece.max_z >= wr.max_z - 0.1f;
        kit::water(b, rectOf(piece), w.water_level, w.quay_height, quay_side ? (1u << 2) : 0u);
        flush(main);
      }
    const Mesh& railing = *ContentLibrary::instance().mesh("railing");
    for (const Marking& r : w.railings) {
      const Vec3 d = r.b - r.a;
      const float len = glm::length(Vec2(d.x, d.z));
      // Turns the panel's local x along the run: a run towards +X gives 360 degrees, which is no
      // turn, and one towards +Z gives 270.
      const float yaw = glm::degrees(std::atan2(d.z, -d.x)) + 180.0f;
      // One panel per metre, centred on the half metres: a 10 m run gets ten, at 0.5 to 9.5. A run
      // of no length gets none, so the division by len is never reached with zero.
      for (float s = 0.5f; s < len; s += 1.0f) {
        const Vec3 p = r.a + d * (s / len);
        batch.add(railing, poseOf(Vec3(p.x, w.quay_height, p.z), yaw), detail, {1, 1, 1, 1}, 1.0f, 0.0f, false);
      }
    }
  }
  std::vector<LightCard> alley_cards;  // filed under their sectors with the street lamps'
  for (const Alley& al : plan.alleys) {
    kit::Rect strip;
    const Vec2 a(al.a.x, al.a.z), c(al.b.x, al.b.z);
    const Vec2 d = glm::normalize(c - a + Vec2(1e-6f));
    strip.center = (a + c) * 0.5f;
    strip.half = {al.width * 0.5f, glm::length(c - a) * 0.5f};
    strip.yaw = glm::degrees(std::atan2(d.x, d.y));
    // Lies above the 4 mm of the block's inner ground, which the alley crosses.
    kit::groundRect(b, strip, kerb + 0.008f, ca::kAsphalt, {0.62f, 0.6f, 0.6f});
    flush(main);
    // A lamp every 24 m on alternate sides, lit at night like the streets'.
    {
      const MeshPtr alley_lamp = ContentLibrary::instance().mesh("city_lamp");
      const Vec2 across(d.y, -d.x);
      int n = 0;
      // Starts 10 m in and stops 6 m before the end: a 70 m alley gets lamps at 10, 34 and 58 m.
      // The first stands on the side opposite to across.
      for (float s = 10.0f; s < glm::length(c - a) - 6.0f; s += 24.0f, ++n) {
        const float sign = (n % 2) ? 1.0f : -1.0f;
        const Vec2 p = a + d * s + across * (sign * (al.width * 0.5f + 0.4f));
        // Faces the lamp back across the alley, so that its arm reaches over the way.
        const float yaw = glm::degrees(std::atan2(-across.x * sign, -across.y * sign));
        const Mat4 pose = poseOf(Vec3(p.x, kerb, p.y), yaw);
        batch.add(*alley_lamp, pose, detail, {1, 1, 1, 1}, night ? 1.0f : 0.0f, 0.0f, false);
        if (night) {
          // The lamp head in the mesh's own frame, 5.66 m up and 1.35 m out. The street lamps
          // below use the same offset, and both must follow the mesh if it changes.
          const Vec3 head = Vec3(pose * Vec4(0, 5.66f, 1.35f, 1));
          alley_cards.push_back({head, {0.95f, 0.85f, 0.7f, 1}, 2.0f, 16.0f, 1.8f});
        }
      }
    }
    // Service clutter along the alley's sides: dumpsters, bins, pallets.
    const MeshPtr dumpster = ContentLibrary::instance().mesh("dumpster");
    const MeshPtr bin = ContentLibrary::instance().mesh("trash_bin");
    const Vec2 side(d.y, -d.x);
    const float len = glm::length(c - a);
    int k = 0;
    // Gaps run from 9 to 15 m, taken from the step number and the block. The same hash idea picks
    // side and kind below, with other multipliers so that the choices do not move together.
    for (float s = 7.0f; s < len - 5.0f; s += 9.0f + float(hashOf(uint32_t(k) + al.block * 131u) % 7), ++k) {
      const float sign = (hashOf(uint32_t(k * 7 + al.block)) & 1) ? 1.0f : -1.0f;
      const Vec2 p = a + d * s + side * (sign * (al.width * 0.5f + 0.9f));
      const float yaw = glm::degrees(std::atan2(-side.x * sign, -side.y * sign));
      // Two of the three remainders give a dumpster, the third a bin.
      const bool big = (hashOf(uint32_t(k * 13 + al.block)) % 3) != 0;
      batch.add(big ? *dumpster : *bin, poseOf(Vec3(p.x, kerb, p.y), yaw), detail,
                big ? Color{0.2f + 0.1f * float(k % 3), 0.42f, 0.3f, 1} : Color{1, 1, 1, 1}, 1.0f, 0.0f, false);
    }
  }
  for (const Ramp& r : plan.ramps) {
    kit::Rect rr;
    const float a = glm::radians(r.yaw);
    const Vec2 fwd(std::sin(a), std::cos(a));
    // The plan gives the foot, but the rectangle needs its centre, half a length further up the
    // slope. With yaw 0 and a length of 8 m that is 4 m towards +z, matching the collision wedge.
    rr.center = Vec2(r.position.x, r.position.z) + fwd * (r.length * 0.5f);
    rr.half = {r.width * 0.5f, r.length * 0.5f};
    rr.yaw = r.yaw;
    kit::ramp(b, rr, r.height, {0.8f, 0.78f, 0.74f});
    if (r.position.y != 0.0f) {
      // A ramp on a raised surface: lift it.
      Mesh m = b.buildValue("ramp");
      // The flush adds pieces without an offset, so this raised ramp is handed over by hand and
      // the builder emptied here; otherwise the next piece would contain the ramp as well.
      b = MeshBuilder();
      batch.add(m, glm::translate(Mat4(1.0f), Vec3(0, r.position.y, 0)), main);
    } else {
      flush(main);
    }
  }

  // Buildings.
  for (const Lot& lot : plan.lots) {
    addBuilding(b, lot);
    flush(main);
    ++st.buildings;
  }

  // Street furniture and parked cars (detail: drawn to kDetailReach).
  ContentLibrary& lib = ContentLibrary::instance();
  const MeshPtr lamp = lib.mesh("city_lamp"), tree_round = lib.mesh("tree_round"), tree_cone = lib.mesh("tree_cone"),
                bench = lib.mesh("bench"), bin = lib.mesh("trash_bin"), hydrant = lib.mesh("hydrant"),
                barrier = lib.mesh("barrier"), signal = lib.mesh("traffic_signal");
  // Grouped by the batch's own sector keys, so that each sector ends up with one component holding
  // all its cards.
  std::map<std::pair<int, int>, std::vector<LightCard>> cards;
  for (const LightCard& c : alley_cards) cards[batch.sectorOf(c.position)].push_back(c);
  // The pool of light under a street lamp, for the lamps too far to be one
  // of the real lights: the road and sidewalk surface again, just above
  // them, glowing warm towards the spot under the lamp head (self-lit, so
  // it costs no light). Street lamps stand 0.6 m behind the kerb facing the road.
  auto besideRoad = [&](const Vec3& p) {
    for (const Road& r : plan.roads) {
      if (r.kind == RoadKind::Alley) continue;
      const Vec2 a(r.start.x, r.start.z), c(r.end.x, r.end.z), q(p.x, p.z);
      const Vec2 d = c - a;
      // Finds the nearest point of the road's centre line, held between its ends; the small floor
      // keeps a road of no length from dividing by zero. For a 12 m road the limit is 7.2 m, so a
      // lamp 6.6 m out counts and one deep in a park does not.
      const float t = std::clamp(glm::dot(q - a, d) / std::max(glm::dot(d, d), 1e-6f), 0.0f, 1.0f);
      if (glm::distance(a + d * t, q) < r.width * 0.5f + 1.2f) return true;
    }
    return false;
  };
  // Lays the glowing patches in the lamp's frame, with +z towards the road. The shared builder
  // must be empty on entry, because everything in it is taken as part of the pool.
  auto lightPool = [&](const Furniture& f, const Mat4& pose) {
    const Vec3 spot = Vec3(pose * Vec4(0, 0, 1.35f, 1));
    struct Part {
      float z0, z1, y;
      int tile;
      Color tint;
    };
    // The lamp's foot is on the kerb top, so the road part drops by the kerb height. It rises only
    // half the marking lift, which keeps the painted lines on top of it. Both parts meet at z =
    // 0.6, the kerb line.
    const Part parts[2] = {{0.6f, 7.5f, -kerb + kit::kMarkingLift * 0.5f, ca::kAsphalt, {0.78f, 0.78f, 0.8f}},
                           {-3.2f, 0.6f, 0.006f, ca::kSidewalk, {0.86f, 0.85f, 0.82f}}};
    for (const Part& part : parts) {
      constexpr int kN = 6;  // quads along each side: the glow is interpolated corner to corner
      for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
          const float x0 = -7.0f + 14.0f * i / kN, x1 = -7.0f + 14.0f * (i + 1) / kN;
          const float z0 = part.z0 + (part.z1 - part.z0) * j / kN, z1 = part.z0 + (part.z1 - part.z0) * (j + 1) / kN;
          const Vec3 q[4] = {Vec3(pose * Vec4(x0, part.y, z0, 1)), Vec3(pose * Vec4(x1, part.y, z0, 1)),
                             Vec3(pose * Vec4(x1, part.y, z1, 1)), Vec3(pose * Vec4(x0, part.y, z1, 1))};
          // Texture coordinates come from the world position, so the pattern runs on across quads
          // and does not turn with the lamp.
          const Vec2 uv[4] = {Vec2(q[0].x, q[0].z) / ca::kGroundRepeat, Vec2(q[1].x, q[1].z) / ca::kGroundRepeat,
                              Vec2(q[2].x, q[2].z) / ca::kGroundRepeat, Vec2(q[3].x, q[3].z) / ca::kGroundRepeat};
          b.paint(Paint::tiled(part.tint, part.tile));
          b.polygon(q, {0, 1, 0}, uv);
        }
      Mesh m = b.buildValue("pool");
      b = MeshBuilder();
      for (Vertex& v : m.vertices) {
        const float d = glm::distance(Vec2(v.position.x, v.position.z), Vec2(spot.x, spot.z));
        const float k = std::max(0.0f, 1.0f - d / 7.0f);
        // The glow falls off with the square of k: 150 right at the spot, 38 at 3.5 m and 0 from 7
        // m outwards.
        v.extra[0] = uint8_t(std::lround(k * k * 150.0f));  // glow 0..0.6
        // Warm where lit, the surface's own tint at the rim (no seam).
        v.color[0] = uint8_t(std::min(255.0f, v.color[0] * (1.0f + 0.25f * k)));
        // Blue only shrinks, so unlike red it needs no cap to stay within a byte.
        v.color[2] = uint8_t(v.color[2] * (1.0f - 0.3f * k));
      }
      // The corners are already in world space, so no pose is applied again.
      batch.add(m, Mat4(1.0f), paint);
    }
    (void)f;
  };
  // Props are painted, not textured: they ignore the sector's atlas.
  auto prop = [&](const Mesh& m, const Mat4& pose, const Color& tint = {1, 1, 1, 1}, float lamps = 1.0f) {
    batch.add(m, pose, detail, tint, lamps, 0.0f, false);
  };
  for (const Furniture& f : plan.furniture) {
    const Mat4 pose = poseOf(f.position, f.yaw);
    switch (f.kind) {
      case FurnitureKind::Lamp: {
        prop(*lamp, pose, {1, 1, 1, 1}, night ? 1.0f : 0.0f);
        if (night) {
          const Vec3 head = Vec3(pose * Vec4(0, 5.66f, 1.35f, 1));
          // Filed by the head's position and not the foot's, as the arm can reach across a sector
          // border.
          cards[batch.sectorOf(head)].push_back({head, {1.0f, 0.8f, 0.52f, 1}, 2.4f, 20.0f, 2.2f});
          if (besideRoad(f.position)) lightPool(f, pose);
        }
        break;
      }
      case FurnitureKind::Tree: {
        // Size, leaf colour and shape all come from the position, so a tree keeps its look between
        // builds. The scale runs from 0.85 to just under 1.2, and one hash value in four gives a
        // cone.
        const uint32_t h = hashOf(f.position);
        const float scale = 0.85f + float(h % 100) / 100.0f * 0.35f;
        const Color leaf = (h & 0x100) ? Color{0.34f, 0.58f, 0.24f} : Color{0.42f, 0.6f, 0.22f};
        prop((h & 3) == 0 ? *tree_cone : *tree_round, poseOf(f.position, f.yaw, scale), leaf);
        break;
      }
      case FurnitureKind::Bench: prop(*bench, pose); break;
      case FurnitureKind::Bin: prop(*bin, pose); break;
      case FurnitureKind::Hydrant: prop(*hydrant, pose); break;
      // Barriers and traffic lights keep part of their glow by day, while street lamps go fully
      // dark.
      case FurnitureKind::Barrier: prop(*barrier, pose, {1, 1, 1, 1}, night ? 1.0f : 0.3f); break;
      case FurnitureKind::TrafficLight: prop(*signal, pose, {1, 1, 1, 1}, night ? 1.0f : 0.6f); break;
    }
  }
  const MeshPtr wheel = lib.mesh("wheel_parked");
  for (const ParkedCar& car : plan.parked_cars) {
    const auto& specs = parkedCarSpecs();
    // Must come before the remainder below, which cannot divide by an empty list.
    if (specs.empty()) break;
    const uint32_t h = hashOf(car.variant + 101u);
    const VehicleSpec& spec = *specs[h % specs.size()];
    const Mat4 pose = poseOf(car.position, car.yaw);
    // The paint uses the hash without its low byte, so that it is not tied directly to the model
    // choice. The body is added only if the library returns a mesh for that name.
    if (const MeshPtr body = lib.mesh(spec.name))
      batch.add(*body, pose, detail, carPaint(h >> 8), 0.0f, 0.0f, false);
    for (const WheelPlacement& w : spec.wheels) {
      // Scales about the wheel's own centre before placing it on the car: width along x, diameter
      // along y and z. A radius of 0.35 m gives 0.7 m.
      const Mat4 wp = glm::scale(glm::translate(pose, w.position), Vec3(w.width, w.radius * 2.0f, w.radius * 2.0f));
      batch.add(*wheel, wp, detail, {1, 1, 1, 1}, 0.0f, 0.0f, false);
    }
  }

  st.triangles = batch.triangleCount();
  st.meshes = batch.meshCount();
  const std::vector<Object*> sectors = batch.build(world, root, "Sector");
  // Taken before the loop below, so holders created there are not counted.
  st.sectors = sectors.size();
  for (auto& [key, list] : cards) {
    // Has to match the names the batch gives its sector objects, or the cards land on a separate
    // holder instead of the sector they light.
    const std::string name = "Sector_" + std::to_string(key.first) + "_" + std::to_string(key.second);
    Object* holder = root->findChild(name);
    if (!holder) {
      holder = world.createObject(name, root);
      holder->setHiddenFromListings(true);
    }
    auto* lc = holder->addComponent<LightCards>();
    // The count is read before the list is moved away on the next line.
    st.light_cards += list.size();
    lc->cards = std::move(list);
  }
  if (stats) *stats = st;
  return root;
}

}  // namespace engine::city

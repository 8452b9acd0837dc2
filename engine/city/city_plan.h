#pragma once
// The city plan: everything the city generator decides, as plain data. No GL,
// no World, no scene objects: the plan is what the visual builder turns into
// meshes and what the scene builder turns into colliders, paths, markers and
// the navmesh. Both read the same plan, so what is drawn is what is walked on.
//
// Units and frame: metres, world space, Y up (+X east, +Z north). Roads and
// junctions are at y = 0; everything inside a kerb (sidewalks, the lots, the
// park, the plaza, alleys, the quay) is raised to y = kerb_height. The city
// is centred on the origin: it covers x and z from -size/2 to +size/2 (the
// water of the waterfront is inside that square, on its south side).
// Yaw is in degrees about +Y; yaw 0 faces +Z, yaw 90 faces +X.
//
// Indices between tables (Lane::road, Lot::block, ...) are positions in the
// plan's vectors; -1 means none. Tables only grow: fields are added, never
// renamed, so readers of an older plan keep compiling.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine::city {

// An axis-aligned rectangle on the ground (x and z), metres.
struct Rect {
  float min_x = 0, min_z = 0, max_x = 0, max_z = 0;

  float width() const { return max_x - min_x; }  // along x
  float depth() const { return max_z - min_z; }  // along z
  Vec3 centre(float y = 0.0f) const { return {(min_x + max_x) * 0.5f, y, (min_z + max_z) * 0.5f}; }
  bool contains(float x, float z) const { return x >= min_x && x <= max_x && z >= min_z && z <= max_z; }
  bool overlaps(const Rect& o) const {
    return min_x < o.max_x && o.min_x < max_x && min_z < o.max_z && o.min_z < max_z;
  }
  Rect grown(float by) const { return {min_x - by, min_z - by, max_x + by, max_z + by}; }
  bool operator==(const Rect&) const = default;
};

enum class District : uint8_t { Downtown, Commercial, Residential, Industrial, Waterfront };

enum class RoadKind : uint8_t {
  Street,  // two-way, one lane each way
  Avenue,  // two-way, two lanes each way, wider
  Alley,   // narrow one-lane service way through a block; no traffic lanes
};

// One straight stretch of road between two intersections (or an intersection
// and the city edge). Roads run along x or along z.
struct Road {
  RoadKind kind = RoadKind::Street;
  Vec3 start{0.0f};  // centre line, at y = 0
  Vec3 end{0.0f};
  float width = 0;           // kerb to kerb, m
  float sidewalk_width = 0;  // each side, m (0 for alleys)
  int lanes_each_way = 1;
  int from_intersection = -1;  // at `start`
  int to_intersection = -1;    // at `end`
  std::vector<int> lanes;      // indices into CityPlan::lanes
  std::string name;            // "Avenue_1", "Street_X3", "Alley_12"
};

// One traffic lane. The centre line runs in the driving direction (traffic
// keeps right), from its road's entry junction to its exit junction; lanes
// through a junction continue into `next` (the lanes they may turn into).
struct Lane {
  int road = -1;
  std::vector<Vec3> centre;  // points in driving direction, y = 0, >= 2 points
  float width = 3.5f;        // m
  int direction = 1;         // +1: from road.start to road.end; -1: the other way
  int index_from_kerb = 0;   // 0 = kerb-side lane, 1 = next towards the centre
  int from_intersection = -1;
  int to_intersection = -1;
  std::vector<int> next;  // lanes this one feeds at `to_intersection`
  float speed_limit = 13.9f;  // m/s
};

// A traffic path a lane runner drives for good: a closed loop along lanes in
// their driving direction, straight through junctions or turning at them, so
// it is continuous everywhere (its last point joins its first). Every lane is
// on at least one loop. `points` are the nodes of the spline, y = 0.
struct LanePath {
  std::vector<Vec3> points;
  std::vector<int> lanes;       // the lanes it runs along, in order
  std::vector<int> junctions;   // point indices where it enters a junction
  float speed = 11.0f;          // m/s cruising speed of its runners
  std::string name;             // "Lane_Loop_3"
};

// A zebra crossing across one road at a junction.
struct Crossing {
  Vec3 centre{0.0f};
  float yaw = 0;     // stripes run along this direction (across the road)
  float length = 0;  // across the road, kerb to kerb, m
  float width = 4;   // along the road, m
  int intersection = -1;
  int road = -1;
};

enum class MarkingKind : uint8_t {
  CentreDashed,  // between the two directions of a street
  CentreDouble,  // double solid line of the avenue
  LaneDivider,   // dashed, between lanes of one direction
  StopLine,      // across the lanes entering a junction
  Edge,          // solid line along the kerb
};

// A painted line, a strip from a to b of `width` on the road (y = 0).
struct Marking {
  MarkingKind kind = MarkingKind::CentreDashed;
  Vec3 a{0.0f};
  Vec3 b{0.0f};
  float width = 0.15f;  // m
};

struct Intersection {
  Vec3 centre{0.0f};
  Rect area;  // kerb to kerb square where roads meet
  // Roads that meet here, by side: 0 north (+z), 1 east (+x), 2 south, 3 west; -1 none.
  int roads[4] = {-1, -1, -1, -1};
  std::vector<int> crossings;
  bool traffic_lights = true;
};

// A raised walkway (top at kerb_height) around a block; the kerb is its edge.
struct Sidewalk {
  Rect area;     // outer edge = the kerb line
  Rect inner;    // inner edge = the block's lots (area minus sidewalk width)
  int block = -1;
};

// A kerb stone run: a strip from a to b, its top at `height`.
struct Kerb {
  Vec3 a{0.0f};
  Vec3 b{0.0f};
  float width = 0.3f;  // m
  float height = 0.15f;
};

enum class BlockKind : uint8_t { Buildings, Park, Plaza, Waterfront };

struct Block {
  BlockKind kind = BlockKind::Buildings;
  District district = District::Residential;
  Rect area;   // inside the kerbs (includes the sidewalk)
  Rect inner;  // inside the sidewalk
  int column = 0, row = 0;  // grid cell (x, z), from the south-west
  std::vector<int> lots;
};

enum class BuildingStyle : uint8_t { Office, Apartment, Brick, Shop, Warehouse, Tower };
enum class RoofKind : uint8_t { Flat, Parapet, Stepped, Gable };

// A building footprint on one lot.
struct Lot {
  Rect footprint;
  float height = 10;  // m, ground to roof top
  float yaw = 0;      // the facade faces this way (towards its street)
  BuildingStyle style = BuildingStyle::Apartment;
  RoofKind roof = RoofKind::Flat;
  District district = District::Residential;
  bool shop_front = false;  // lit shop window at street level
  int floors = 3;
  int block = -1;
  uint32_t variant = 0;  // free bits for facade colour and detail
};

struct Park {
  Rect area;                   // inside the park's sidewalk
  std::vector<Vec3> path;      // closed walking loop through the park
  Rect pond;                   // decorative pond (no hazard), width 0 = none
  int block = -1;
};

struct Plaza {
  Rect area;
  Vec3 fountain{0.0f};
  float fountain_radius = 4;
  int block = -1;
};

struct Waterfront {
  Rect promenade;  // walkable quay along the water, at kerb height
  Rect water;      // the water surface (a hazard: DeadZone), extends past the map edge
  float water_level = -1.5f;  // m, surface height
  float quay_height = 0.15f;
  // Railing segments along the quay edge (with gaps at the ramps).
  std::vector<Marking> railings;
};

// A wedge to jump from: rises from 0 at its foot to `height` over `length`.
struct Ramp {
  Vec3 position{0.0f};  // foot centre, on the road
  float yaw = 0;        // rising towards this direction
  float length = 8, width = 4, height = 1.5f;
};

struct Alley {
  Vec3 a{0.0f};
  Vec3 b{0.0f};
  float width = 4;
  int block = -1;
};

enum class FurnitureKind : uint8_t {
  Lamp, Tree, Bench, Bin, Hydrant, Barrier, TrafficLight,
};

struct Furniture {
  FurnitureKind kind = FurnitureKind::Lamp;
  Vec3 position{0.0f};  // foot, on the sidewalk top or the ground
  float yaw = 0;        // lamps and lights face the road
};

struct ParkedCar {
  Vec3 position{0.0f};  // centre on the road, y = 0
  float yaw = 0;
  uint32_t variant = 0;  // body style and colour
};

// A walking loop: a closed polyline on sidewalks, crossings or park paths,
// never along a traffic lane.
struct WalkLoop {
  std::vector<Vec3> points;  // y = walking surface
  bool park = false;
};

enum class PlaceKind : uint8_t {
  VehicleCreator,   // where the player's chosen vehicle stands at the start
  ParkedVehicle,    // a parked-vehicle marker (a car the player may take)
  Motorbike,        // the one motorbike
  PoliceSpawn,      // police spawn points, far apart
  PlayerStart,
  GroundWeapon,
  AmmoBox,
  Breakable,        // a breakable prop
  VehicleSpawn,     // spawn point of the waypoint loop's vehicles
  // Props with a behaviour of their own, copied from the scene's templates:
  Door,             // a sliding double door on a shop facade, facing the street
  TargetRange,      // a shooting range's centre line; targets run along its x
  Fan,              // a wall fan on a facade, facing the street
  Sign,             // a turning sign on a pole (its foot)
};

struct Place {
  PlaceKind kind = PlaceKind::ParkedVehicle;
  Vec3 position{0.0f};
  float yaw = 0;
};

// A 100 m square; static geometry and colliders are merged per sector.
struct Sector {
  int column = 0, row = 0;
  Rect bounds;
};

struct CityPlan {
  uint64_t seed = 0;
  float size = 0;          // m, the side of the square city
  float kerb_height = 0.15f;
  float sector_size = 100;  // m
  int columns = 0, rows = 0;  // blocks along x and along z

  std::vector<Road> roads;
  std::vector<Lane> lanes;
  std::vector<LanePath> lane_paths;
  std::vector<Intersection> intersections;
  std::vector<Crossing> crossings;
  std::vector<Marking> markings;
  std::vector<Sidewalk> sidewalks;
  std::vector<Kerb> kerbs;
  std::vector<Block> blocks;
  std::vector<Lot> lots;
  std::vector<Park> parks;
  std::vector<Plaza> plazas;
  std::vector<Waterfront> waterfronts;
  std::vector<Ramp> ramps;
  std::vector<Alley> alleys;
  std::vector<Furniture> furniture;
  std::vector<ParkedCar> parked_cars;
  std::vector<WalkLoop> walk_loops;
  std::vector<Vec3> vehicle_loop;  // the closed 40-node loop of the waypoint vehicles
  std::vector<Place> places;
  std::vector<Sector> sectors;
  // Raised ground (grass, kerb height) from the outer sidewalks to the map edge.
  std::vector<Rect> verges;

  Rect bounds() const { return {-size * 0.5f, -size * 0.5f, size * 0.5f, size * 0.5f}; }
  // Sector index of a ground point (clamped to the city), into `sectors`.
  int sectorAt(float x, float z) const;
};

}  // namespace engine::city

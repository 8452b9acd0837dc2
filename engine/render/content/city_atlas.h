#pragma once
// The city's one texture: a 4 x 4 atlas of 256 px tiles ("city_atlas" in the
// content library), so a whole sector of streets and blocks draws in one
// call. Meshes pick a tile per face with Paint::tiled(colour, tile) and give
// uv in tile repeats (MeshBuilder writes the tile into Vertex::extra). RGB is
// pale where the paint colour should show; alpha marks what glows at night
// (lit windows, shop windows, sign letters).
//
// Sizes of one repeat, in metres, for the builders that lay uv:
//   facades: 4 windows x 3 floors = 12 m x 9.6 m; shop front 7.5 m x 4.5 m;
//   ground tiles (asphalt, sidewalk, plaza, grass, path, roof, concrete,
//   water): 6 m.
namespace engine::city_atlas {

enum Tile : int {
  kOffice = 0,      // banded office windows
  kApartment = 1,   // framed windows with sills
  kBrick = 2,       // brick with tall windows
  kGlass = 3,       // curtain-wall tower
  kShopFront = 4,   // one shop: display window, door, sign band (its top 0.2)
  kAsphalt = 5,
  kSidewalk = 6,    // 1.5 m slabs
  kPlaza = 7,       // large warm paving
  kGrass = 8,
  kPath = 9,        // gravel
  kRoof = 10,       // tar and gravel
  kConcrete = 11,
  kWater = 12,
  kAwning = 13,     // stripes along u
  kSign = 14,       // a lit sign panel: letters glow
  kPlain = 15,      // white, no glow
};

inline constexpr float kFacadeWidth = 12.0f, kFacadeHeight = 9.6f;  // m a repeat
inline constexpr float kFloorHeight = 3.2f;                          // m
inline constexpr float kShopWidth = 7.5f, kShopHeight = 4.5f;        // m
inline constexpr float kGroundRepeat = 6.0f;                         // m
inline constexpr const char* kTextureName = "city_atlas";

}  // namespace engine::city_atlas

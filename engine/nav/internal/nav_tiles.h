#pragma once
// The baked form of a navigation mesh: Detour tile blobs and the grid they
// sit on. What the cache file holds, and what NavMesh is assembled from.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.h"

namespace engine::nav_detail {

struct TileBlob {
  int x = 0, y = 0;
  std::vector<uint8_t> data;  // Detour tile data (dtCreateNavMeshData's output)
};

struct BakedTiles {
  uint64_t key = 0;
  float origin[3] = {0, 0, 0};
  float tile_width = 0, tile_height = 0;  // world units
  int max_tiles = 0, max_polys = 0;       // dtNavMeshParams
  std::vector<TileBlob> tiles;
};

// False with `error` set when the file cannot be written.
bool writeCache(const std::filesystem::path& file, const BakedTiles& tiles, std::string& error);
// False with `problem` set ("no cached copy", or what is wrong with the file).
bool readCache(const std::filesystem::path& file, uint64_t key, BakedTiles& out, std::string& problem);
// Detour mesh and query over the tiles; null with `problem` set when Detour
// refuses a tile.
std::unique_ptr<NavMesh::Impl> assemble(const BakedTiles& tiles, std::string& problem);
// Removes all but the `keep` newest cache files of the folder.
void pruneCache(const std::filesystem::path& dir, size_t keep);

}  // namespace engine::nav_detail

#pragma once
// Baking a navigation mesh: tile by tile on worker threads, with the result
// kept on disk under a key made from the input geometry and the settings.
//
// Threads: start() returns at once; a coordinating thread reads the cache or
// hands tiles to `settings.threads` workers (each tile is independent, so the
// result does not depend on how many there are). The job is finished when
// ready() turns true; take() then gives the mesh to the caller's thread, which
// alone uses it from then on. Dropping a job that is still running cancels
// the tiles not yet started and waits for the ones under way (a few ms).
//
// Cache: `cache_dir/navmesh-<key>.bin`. A missing, unreadable or damaged file
// (short, wrong magic or version, other key, checksum, tile data Detour would
// refuse) is never trusted: the mesh is baked again and the file replaced.
// Every bake that does not come from the cache writes exactly one log line
// saying why (a warning when a file was damaged). The file is written to a
// temporary name and renamed over the old one, so a crash mid-write leaves
// either the old file or none; the checksum catches the rest.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_types.h"

namespace engine {

struct NavBakeReport {
  uint64_t key = 0;
  bool from_cache = false;
  int tiles = 0;          // tiles of the grid over the geometry's bounds
  int tiles_baked = 0;    // tiles built by Recast this time (0 from the cache)
  int tiles_empty = 0;    // tiles with no walkable polygon
  int polygons = 0;
  double seconds = 0.0;   // wall time of the whole job
  std::filesystem::path cache_file;  // empty without a cache folder
  std::string cache_problem;         // why the cache was not used ("" on a hit)
};

class NavBakeJob {
 public:
  ~NavBakeJob();
  NavBakeJob(const NavBakeJob&) = delete;
  NavBakeJob& operator=(const NavBakeJob&) = delete;

  uint64_t key() const { return key_; }
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // Blocks until ready (headless runs and tests; never during windowed play).
  void wait();
  // The mesh, once; null before ready, after a first take, or when there was
  // nothing walkable to bake.
  std::unique_ptr<NavMesh> take();
  // Valid once ready.
  const NavBakeReport& report() const { return report_; }

 private:
  friend class NavBaker;
  NavBakeJob() = default;
  void run(NavGeometry geometry, NavBakeSettings settings, std::filesystem::path cache_dir);

  uint64_t key_ = 0;
  std::atomic<bool> ready_{false};
  std::atomic<bool> cancel_{false};
  std::unique_ptr<NavMesh> mesh_;
  NavBakeReport report_;
  std::mutex wait_mutex_;
  std::thread thread_;
};

class NavBaker {
 public:
  // `cache_dir` empty: no disk cache. The folder is made when missing.
  static std::unique_ptr<NavBakeJob> start(NavGeometry geometry, NavBakeSettings settings,
                                           std::filesystem::path cache_dir = {});
  // start() and wait(): for tools, tests and benchmarks.
  static std::unique_ptr<NavMesh> bake(NavGeometry geometry, NavBakeSettings settings,
                                       std::filesystem::path cache_dir = {},
                                       NavBakeReport* report = nullptr);
  static std::filesystem::path cacheFile(const std::filesystem::path& cache_dir, uint64_t key);

 private:
  friend class NavBakeJob;
  static std::unique_ptr<NavMesh> makeMesh(std::unique_ptr<NavMesh::Impl> impl, uint64_t key);
};

}  // namespace engine

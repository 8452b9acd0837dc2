/*
 * Bakes walkable geometry into a navigation mesh on a background thread, or loads an earlier
 * result from a cache file. NavBaker::start() computes the key and launches NavBakeJob::run(),
 * which tries the cache first. Failing that, prepare() sorts triangles and volumes into a grid of
 * tiles, and workers turn each tile into a Detour blob through Recast. The blobs are then
 * assembled into one mesh and written to the cache. Workers share the prepared input read only and
 * write to separate result slots; the mesh and report are published last, by setting ready_.
 */
#include "engine/nav/nav_bake.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "engine/core/log.h"
#include "engine/nav/internal/nav_mesh_impl.h"
#include "engine/nav/internal/nav_tiles.h"

namespace engine {

namespace {

// Detour takes at most 6 vertices per polygon, so a larger value would make it refuse the tiles.
constexpr int kVertsPerPoly = 6;
constexpr size_t kCacheFilesKept = 8;

// Recast's per-tile settings, in cells, from ours in world units.
struct TileConfig {
  rcConfig rc{};
  float tile_world = 0.0f;
};

TileConfig makeConfig(const NavBakeSettings& s, const Vec3& bmin, const Vec3& bmax) {
  TileConfig t;
  rcConfig& c = t.rc;
  c.cs = s.cell_size;
  c.ch = s.cell_height;
  c.walkableSlopeAngle = s.agent_max_slope;
  // Rounding goes against the agent: height and radius up, climb down. With cells 0.25 high, a
  // height of 1.9 needs 8 cells (7.6) and a climb of 0.4 allows 1 (1.6).
  c.walkableHeight = int(std::ceil(s.agent_height / c.ch));
  c.walkableClimb = int(std::floor(s.agent_max_climb / c.ch));
  c.walkableRadius = int(std::ceil(s.agent_radius / c.cs));
  c.maxEdgeLen = int(s.edge_max_length / c.cs);
  c.maxSimplificationError = s.edge_max_error;
  // The settings give a side length in cells and Recast wants an area: 8 becomes 64.
  c.minRegionArea = int(s.region_min_size * s.region_min_size);
  c.mergeRegionArea = int(s.region_merge_size * s.region_merge_size);
  c.maxVertsPerPoly = kVertsPerPoly;
  c.tileSize = std::max(8, s.tile_size);
  c.borderSize = c.walkableRadius + 3;  // tiles see their neighbours' edges
  // Both sides carry the border: 64 cells with a border of 5 make a field 74 cells wide.
  c.width = c.height = c.tileSize + 2 * c.borderSize;
  c.detailSampleDist = s.detail_sample_distance < 0.9f ? 0.0f : c.cs * s.detail_sample_distance;
  c.detailSampleMaxError = c.ch * s.detail_sample_max_error;
  c.bmin[0] = bmin.x, c.bmin[1] = bmin.y, c.bmin[2] = bmin.z;
  c.bmax[0] = bmax.x, c.bmax[1] = bmax.y, c.bmax[2] = bmax.z;
  // The border is left out, so that neighbouring tiles meet without overlapping.
  t.tile_world = float(c.tileSize) * c.cs;
  return t;
}

// Everything one bake shares between its worker threads (read only).
struct BakeInput {
  // Points at the geometry owned by run(), which joins the workers before it returns.
  const NavGeometry* geometry = nullptr;
  NavBakeSettings settings;
  NavBakeSettings::Partition partition = NavBakeSettings::Partition::Watershed;
  std::vector<float> verts;                   // x, y, z per vertex
  std::vector<unsigned char> areas;           // per triangle, after the slope test
  std::vector<std::vector<int>> tile_tris;    // triangle indices touching each tile
  std::vector<std::vector<int>> tile_volumes; // volume indices touching each tile
  TileConfig config;
  int tiles_x = 0, tiles_z = 0;
};

// Recast buffers of one tile, freed on every path out.
struct TileScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~TileScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// True when p lies left of, or on, each edge in (x, z), so the corners must run counter-clockwise
// with z drawn upwards; in the other order, inner points fail.
bool insideConvex(const std::vector<Vec2>& poly, Vec2 p) {
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[j], b = poly[i];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0f) return false;
  }
  return true;
}

// Solid spans in every cell whose centre lies inside the volume's footprint.
void fillVolume(rcContext& ctx, const NavVolume& v, rcHeightfield& hf) {
  // The footprint must have at least one point. Its y component holds world z.
  Vec2 lo(v.footprint[0]), hi(v.footprint[0]);
  for (const Vec2& p : v.footprint) lo = glm::min(lo, p), hi = glm::max(hi, p);
  // Cut to the tile's field, border included. A volume wholly outside leaves x1 < x0 or z1 < z0,
  // and the loops don't run.
  const int x0 = std::max(0, int(std::floor((lo.x - hf.bmin[0]) / hf.cs)));
  const int x1 = std::min(hf.width - 1, int(std::floor((hi.x - hf.bmin[0]) / hf.cs)));
  const int z0 = std::max(0, int(std::floor((lo.y - hf.bmin[2]) / hf.cs)));
  const int z1 = std::min(hf.height - 1, int(std::floor((hi.y - hf.bmin[2]) / hf.cs)));
  // Rounded outwards, so a thin volume still blocks: with cells 0.2 high, 0.1 to 0.3 above the
  // floor of the field becomes 0 to 2.
  const int smin = std::clamp(int(std::floor((v.min_y - hf.bmin[1]) / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
  const int smax = std::clamp(int(std::ceil((v.max_y - hf.bmin[1]) / hf.ch)), 0, RC_SPAN_MAX_HEIGHT);
  if (smax <= smin) return;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const Vec2 c(hf.bmin[0] + (float(x) + 0.5f) * hf.cs, hf.bmin[2] + (float(z) + 0.5f) * hf.cs);
      if (insideConvex(v.footprint, c))
        rcAddSpan(&ctx, hf, x, z, (unsigned short)smin, (unsigned short)smax, RC_NULL_AREA, 0);
    }
}

// Builds tile (tx, tz); false when it holds no polygon (or Recast failed).
bool buildTile(const BakeInput& in, rcContext& ctx, int tx, int tz, nav_detail::TileBlob& out) {
  const std::vector<int>& tris = in.tile_tris[size_t(tz * in.tiles_x + tx)];
  const std::vector<int>& volumes = in.tile_volumes[size_t(tz * in.tiles_x + tx)];
  // Volumes only block, so a tile without triangles can't hold any walkable ground.
  if (tris.empty()) return false;
  // A copy, since the bounds below differ for each tile; the height range stays that of the whole
  // scene.
  rcConfig cfg = in.config.rc;
  const float tw = in.config.tile_world;
  const float border = float(cfg.borderSize) * cfg.cs;
  // The bounds must span exactly cfg.width cells. With 64 cells of 0.25 (16 units) and a border of
  // 1.25, tile 1 runs from 14.75 to 33.25 past the scene's minimum: 18.5 units, or 74 cells.
  cfg.bmin[0] = in.config.rc.bmin[0] + float(tx) * tw - border;
  cfg.bmin[2] = in.config.rc.bmin[2] + float(tz) * tw - border;
  cfg.bmax[0] = in.config.rc.bmin[0] + float(tx + 1) * tw + border;
  cfg.bmax[2] = in.config.rc.bmin[2] + float(tz + 1) * tw + border;

  std::vector<int> idx;
  std::vector<unsigned char> areas;
  idx.reserve(tris.size() * 3);
  areas.reserve(tris.size());
  const auto& gi = in.geometry->indices;
  for (int t : tris) {
    // Only the index list is cut down to the tile; the indices still refer to the scene's full
    // vertex array.
    idx.insert(idx.end(), {int(gi[size_t(t) * 3]), int(gi[size_t(t) * 3 + 1]), int(gi[size_t(t) * 3 + 2])});
    areas.push_back(in.areas[size_t(t)]);
  }

  TileScratch s;
  s.solid = rcAllocHeightfield();
  if (!s.solid || !rcCreateHeightfield(&ctx, *s.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  if (!rcRasterizeTriangles(&ctx, in.verts.data(), int(in.verts.size() / 3), idx.data(), areas.data(),
                            int(areas.size()), *s.solid, cfg.walkableClimb))
    return false;
  // Volumes after the triangles: a solid span added over a walkable one keeps
  // its own (null) area, as its top is the higher.
  for (int vi : volumes) fillVolume(ctx, in.geometry->volumes[size_t(vi)], *s.solid);
  // This one goes before the ledge filter: it makes low obstacles walkable again, and run later it
  // could undo what the ledge filter removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.solid);

  s.chf = rcAllocCompactHeightfield();
  if (!s.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid, *s.chf))
    return false;
  rcFreeHeightField(s.solid);
  // Freed early to save memory while the later stages run; cleared so that the destructor doesn't
  // free it twice.
  s.solid = nullptr;
  // Shrinks the walkable area by the agent's radius, so its centre may go right up to a polygon's
  // edge. It must come before the regions, which are built from what is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.chf)) return false;
  // Watershed grows regions from the distance field, so that has to be built first; the monotone
  // method does without it.
  if (in.partition == NavBakeSettings::Partition::Watershed) {
    if (!rcBuildDistanceField(&ctx, *s.chf)) return false;
    if (!rcBuildRegions(&ctx, *s.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
  } else if (!rcBuildRegionsMonotone(&ctx, *s.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return false;
  }
  s.cset = rcAllocContourSet();
  if (!s.cset || !rcBuildContours(&ctx, *s.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.cset))
    return false;
  if (s.cset->nconts == 0) return false;
  s.pmesh = rcAllocPolyMesh();
  if (!s.pmesh || !rcBuildPolyMesh(&ctx, *s.cset, cfg.maxVertsPerPoly, *s.pmesh)) return false;
  s.dmesh = rcAllocPolyMeshDetail();
  if (!s.dmesh || !rcBuildPolyMeshDetail(&ctx, *s.pmesh, *s.chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *s.dmesh))
    return false;
  const rcPolyMesh& pm = *s.pmesh;
  // Recast and Detour store vertex numbers in 16 bits, with 0xffff reserved as the empty mark.
  if (pm.npolys == 0 || pm.nverts >= 0xffff) return false;

  // Query filters pick areas by flag: one flag bit per area.
  std::vector<unsigned short> flags(size_t(pm.npolys));
  // Area 3 gives flag 8. The flags have 16 bits, so area ids must stay below 16.
  for (int i = 0; i < pm.npolys; ++i) flags[size_t(i)] = (unsigned short)(1u << pm.areas[i]);

  dtNavMeshCreateParams p{};
  p.verts = pm.verts;
  p.vertCount = pm.nverts;
  p.polys = pm.polys;
  p.polyAreas = pm.areas;
  p.polyFlags = flags.data();
  p.polyCount = pm.npolys;
  p.nvp = pm.nvp;
  p.detailMeshes = s.dmesh->meshes;
  p.detailVerts = s.dmesh->verts;
  p.detailVertsCount = s.dmesh->nverts;
  p.detailTris = s.dmesh->tris;
  p.detailTriCount = s.dmesh->ntris;
  // World units here, unlike the cell counts in cfg.
  p.walkableHeight = in.settings.agent_height;
  p.walkableRadius = in.settings.agent_radius;
  p.walkableClimb = in.settings.agent_max_climb;
  p.tileX = tx;
  // Detour's second grid axis is the world's z.
  p.tileY = tz;
  p.tileLayer = 0;
  // The polygon mesh's bounds already leave out the border, so the tile lands on its own grid
  // square.
  rcVcopy(p.bmin, pm.bmin);
  rcVcopy(p.bmax, pm.bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return false;
  out.x = tx;
  out.y = tz;
  // Detour allocated the buffer, so it is copied and handed back to dtFree rather than kept.
  out.data.assign(data, data + size);
  dtFree(data);
  return true;
}

// Triangles to Recast's arrays, the slope test, and which tiles each touches.
void prepare(const NavGeometry& g, const NavBakeSettings& settings, BakeInput& in) {
  in.geometry = &g;
  in.settings = settings;
  in.partition = settings.partition;
  Vec3 bmin, bmax;
  g.bounds(bmin, bmax);
  in.config = makeConfig(settings, bmin, bmax);
  const float tw = in.config.tile_world;
  // Part of a tile counts as a whole one: 40 units at 16 per tile make 3. At least one tile is
  // made even when the scene has no width.
  in.tiles_x = std::max(1, int(std::ceil((bmax.x - bmin.x) / tw)));
  in.tiles_z = std::max(1, int(std::ceil((bmax.z - bmin.z) / tw)));

  in.verts.resize(g.vertices.size() * 3);
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    in.verts[i * 3] = g.vertices[i].x;
    in.verts[i * 3 + 1] = g.vertices[i].y;
    in.verts[i * 3 + 2] = g.vertices[i].z;
  }
  // A triangle is flat enough when the upward part of its unit normal reaches this cosine: about
  // 0.707 for 45 degrees.
  const float min_up = std::cos(glm::radians(settings.agent_max_slope));
  const float border = float(in.config.rc.borderSize) * in.config.rc.cs;
  in.areas.resize(g.triangleCount());
  in.tile_tris.assign(size_t(in.tiles_x * in.tiles_z), {});
  for (size_t t = 0; t < g.triangleCount(); ++t) {
    const Vec3& a = g.vertices[g.indices[t * 3]];
    const Vec3& b = g.vertices[g.indices[t * 3 + 1]];
    const Vec3& c = g.vertices[g.indices[t * 3 + 2]];
    // The winding decides which way the normal points, so a floor wound to face downwards counts
    // as not walkable.
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // The length test comes first, so a triangle without area is marked null and nothing is
    // divided by 0.
    const bool flat_enough = len > 0.0f && n.y / len >= min_up;
    // Steep and obstacle triangles get the null area but still go into the tile lists below, as
    // they have to block.
    in.areas[t] = g.areas[t] != NavArea::Obstacle && flat_enough ? uint8_t(g.areas[t]) : RC_NULL_AREA;
    const Vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
    // Widened by the border, because a tile also rasterizes a strip of its neighbours. With
    // 16-unit tiles and a border of 1.25, a triangle from 15 to 15.5 goes to tile 0 and, as 16.75
    // is past 16, to tile 1.
    const int x0 = std::clamp(int(std::floor((lo.x - border - bmin.x) / tw)), 0, in.tiles_x - 1);
    const int x1 = std::clamp(int(std::floor((hi.x + border - bmin.x) / tw)), 0, in.tiles_x - 1);
    const int z0 = std::clamp(int(std::floor((lo.z - border - bmin.z) / tw)), 0, in.tiles_z - 1);
    const int z1 = std::clamp(int(std::floor((hi.z + border - bmin.z) / tw)), 0, in.tiles_z - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) in.tile_tris[size_t(z * in.tiles_x + x)].push_back(int(t));
  }
  in.tile_volumes.assign(size_t(in.tiles_x * in.tiles_z), {});
  for (size_t vi = 0; vi < g.volumes.size(); ++vi) {
    Vec2 lo(g.volumes[vi].footprint[0]), hi(lo);
    for (const Vec2& p : g.volumes[vi].footprint) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // Sorted by the same rule as the triangles, so a volume near a seam cuts both tiles alike.
    const int x0 = std::clamp(int(std::floor((lo.x - border - bmin.x) / tw)), 0, in.tiles_x - 1);
    const int x1 = std::clamp(int(std::floor((hi.x + border - bmin.x) / tw)), 0, in.tiles_x - 1);
    const int z0 = std::clamp(int(std::floor((lo.y - border - bmin.z) / tw)), 0, in.tiles_z - 1);
    const int z1 = std::clamp(int(std::floor((hi.y + border - bmin.z) / tw)), 0, in.tiles_z - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) in.tile_volumes[size_t(z * in.tiles_x + x)].push_back(int(vi));
  }
}

std::string hex(uint64_t v) {
  // 16 digits and the closing zero. Leading zeros are kept, so every key has the same length.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// --- NavBakeJob ----------------------------------------------------------------

NavBakeJob::~NavBakeJob() {
  // The thread works on this object through a plain pointer, so it must end before the members go.
  // Workers look at the flag between tiles, so the wait covers at least the tiles under way.
  cancel_.store(true);
  wait();
}

void NavBakeJob::wait() {
  // The lock keeps two waiting callers from joining the same thread; the second finds it no longer
  // joinable.
  std::lock_guard lock(wait_mutex_);
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<NavMesh> NavBakeJob::take() {
  if (!ready()) return nullptr;
  // Hands over ownership, so a second call gives null, as does a bake that made no mesh.
  return std::move(mesh_);
}

void NavBakeJob::run(NavGeometry geometry, NavBakeSettings settings, std::filesystem::path cache_dir) {
  const auto t0 = std::chrono::steady_clock::now();
  NavBakeReport& r = report_;
  r.key = key_;
  if (!cache_dir.empty()) r.cache_file = NavBaker::cacheFile(cache_dir, key_);

  // Each way out of run() ends here exactly once, with null when there is no mesh. ready_ is
  // stored last with release order, so a thread that sees it through an acquire load also sees the
  // finished mesh and report.
  auto finish = [&](std::unique_ptr<NavMesh::Impl> impl) {
    if (impl) {
      mesh_ = NavBaker::makeMesh(std::move(impl), key_);
      r.polygons = mesh_->polygonCount();
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ready_.store(true, std::memory_order_release);
  };

  // Obstacles alone make no mesh (menu scenes, a scene with no NavSurface).
  if (std::none_of(geometry.areas.begin(), geometry.areas.end(),
                   [](NavArea a) { return a != NavArea::Obstacle; })) {
    // Geometry without any areas ends here too, as none_of holds for an empty list.
    r.cache_problem = "nothing to bake";
    finish(nullptr);
    return;
  }

  // 1. The cache.
  std::string problem = "no cache folder";
  if (!r.cache_file.empty()) {
    nav_detail::BakedTiles cached;
    // Both calls put their reason in `problem`, so a file that reads well but that Detour refuses
    // is baked anew as well.
    if (nav_detail::readCache(r.cache_file, key_, cached, problem)) {
      if (auto impl = nav_detail::assemble(cached, problem)) {
        r.from_cache = true;
        r.tiles = int(cached.tiles.size());
        finish(std::move(impl));
        return;
      }
    }
  }
  r.cache_problem = problem;

  // 2. Bake, tile by tile, on the workers.
  BakeInput in;
  prepare(geometry, settings, in);
  const int tile_count = in.tiles_x * in.tiles_z;
  r.tiles = tile_count;
  {
    const std::string line = "Nav: baking navmesh " + hex(key_) + " (" + std::to_string(tile_count) +
                             " tiles): " + problem;
    // Compares the exact texts, so the wording set above and by readCache() must stay the same;
    // any other reason is logged as a damaged file.
    const bool damaged = problem != "no cache folder" && problem != "no cached copy";
    damaged ? Log::warning(line + "; the cached copy is replaced") : Log::info(line);
  }
  std::vector<nav_detail::TileBlob> blobs(static_cast<size_t>(tile_count));
  // char and not bool: vector<bool> packs its flags into shared bytes, which workers couldn't
  // write at the same time.
  std::vector<char> built(size_t(tile_count), 0);
  std::atomic<int> next{0};
  auto worker = [&] {
    rcContext ctx(false);
    // The atomic counter gives each tile to one worker, whoever is free. With 3 tiles across,
    // number 7 is x 1, z 2, matching the z * tiles_x + x order of the lists.
    for (int i = next++; i < tile_count && !cancel_.load(std::memory_order_relaxed); i = next++)
      built[size_t(i)] = buildTile(in, ctx, i % in.tiles_x, i / in.tiles_x, blobs[size_t(i)]) ? 1 : 0;
  };
  int threads = settings.threads > 0 ? settings.threads
                                     : int(std::thread::hardware_concurrency()) - 1;
  // hardware_concurrency() may return 0, which makes -1 above; the clamp turns that into one
  // thread.
  threads = std::clamp(threads, 1, std::max(1, tile_count));
  std::vector<std::thread> pool;
  // Counts from 1, as this thread does a worker's share itself.
  for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  // Tested after the joins, so a half-baked set of tiles is neither assembled nor cached.
  if (cancel_.load()) {
    r.cache_problem = "cancelled";
    finish(nullptr);
    return;
  }

  nav_detail::BakedTiles baked;
  baked.key = key_;
  std::copy(in.config.rc.bmin, in.config.rc.bmin + 3, baked.origin);
  baked.tile_width = baked.tile_height = in.config.tile_world;
  // 12 tiles round up to 16, so 4 bits; the polygons then get 22 - 4 = 18 bits, which leaves 10
  // for the salt. A single tile still takes 1 bit.
  const unsigned tile_bits = std::max(1u, dtIlog2(dtNextPow2(unsigned(tile_count))));
  baked.max_tiles = int(1u << tile_bits);
  // A 32-bit polygon id holds tile, polygon and 10 or more bits of salt.
  baked.max_polys = int(1u << std::max(6u, 22u - std::min(tile_bits, 16u)));
  r.tiles_baked = tile_count;
  for (int i = 0; i < tile_count; ++i) {
    if (built[size_t(i)])
      baked.tiles.push_back(std::move(blobs[size_t(i)]));
    else
      ++r.tiles_empty;
  }
  std::string error;
  // Assembled before the cache is written, so tiles that Detour refuses never reach the disk.
  auto impl = nav_detail::assemble(baked, error);
  if (!impl) {
    Log::error("Nav: navmesh " + hex(key_) + " cannot be assembled: " + error);
    finish(nullptr);
    return;
  }
  if (!r.cache_file.empty()) {
    // A failed write costs only the next start's time; this mesh is still delivered. Old files are
    // pruned only once the new one is in place.
    if (nav_detail::writeCache(r.cache_file, baked, error))
      nav_detail::pruneCache(r.cache_file.parent_path(), kCacheFilesKept);
    else
      Log::warning("Nav: navmesh cache not written: " + error);
  }
  finish(std::move(impl));
}

// --- NavBaker ------------------------------------------------------------------

std::unique_ptr<NavBakeJob> NavBaker::start(NavGeometry geometry, NavBakeSettings settings,
                                            std::filesystem::path cache_dir) {
  std::unique_ptr<NavBakeJob> job(new NavBakeJob());
  // Computed before the geometry is moved away and before the thread starts, so run() can read
  // key_ without a lock.
  job->key_ = navBakeKey(geometry, settings);
  // The job stays at the same heap address when its unique_ptr is moved, so the thread can hold
  // this pointer until the destructor joins it.
  NavBakeJob* j = job.get();
  job->thread_ = std::thread([j, g = std::move(geometry), settings, dir = std::move(cache_dir)]() mutable {
    j->run(std::move(g), settings, std::move(dir));
  });
  return job;
}

std::unique_ptr<NavMesh> NavBaker::bake(NavGeometry geometry, NavBakeSettings settings,
                                        std::filesystem::path cache_dir, NavBakeReport* report) {
  auto job = start(std::move(geometry), settings, std::move(cache_dir));
  job->wait();
  // Copied after the wait, when the thread no longer writes to the report.
  if (report) *report = job->report();
  return job->take();
}

std::filesystem::path NavBaker::cacheFile(const std::filesystem::path& cache_dir, uint64_t key) {
  // The name depends on the key alone, so changed input that gives a new key gets a new file
  // instead of overwriting the old one.
  return cache_dir / ("navmesh-" + hex(key) + ".bin");
}

std::unique_ptr<NavMesh> NavBaker::makeMesh(std::unique_ptr<NavMesh::Impl> impl, uint64_t key) {
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl), key));
}

}  // namespace engine

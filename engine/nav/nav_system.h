#pragma once
// The navigation system of a world: the scene's navigation mesh, its bakes,
// and the crowd of agents on it. installNavigation() adds it.
//
// Bakes: when a scene has loaded (and when NavSurfaces are enabled or
// disabled later, or rebuild() is called) the scene's geometry is gathered
// on the game thread (collectNavGeometry) and baked on worker threads, from
// the disk cache when it holds the same key. The game thread never waits for
// a bake during windowed play: the old mesh (or none) serves until the new
// one is ready, then it is swapped in at the start of a frame and every
// agent is placed on it again. When the world's loads are deterministic
// (headless runs, tests; WorldOptions::deterministic_loads) the bake is
// waited for right where it was asked for, so runs repeat frame for frame.
//
// Agents are moved at the start of each frame, before the physics steps
// (see nav_agent.h for the order inside).
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/system.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/debug_draw.h"

namespace engine {

class World;
class NavMeshAgent;

class NavSystem : public System {
 public:
  explicit NavSystem(World& world);
  ~NavSystem() override;

  // --- settings -----------------------------------------------------------
  // Used by the next bake.
  NavBakeSettings bake_settings;
  // Where baked meshes are kept; empty keeps none. installNavigation() puts
  // it beside the saved preferences ("navcache"), when they are on disk.
  void setCacheDir(std::filesystem::path dir) { cache_dir_ = std::move(dir); }
  const std::filesystem::path& cacheDir() const { return cache_dir_; }

  // --- the mesh --------------------------------------------------------------
  // Null until a bake has finished (and while the scene has nothing walkable).
  NavMesh* mesh() const { return mesh_.get(); }
  // Gathers the scene's geometry and bakes it (see above). Nothing happens
  // when the geometry and settings are those of the current mesh.
  void rebuild();
  bool bakePending() const { return job_ != nullptr; }
  // Waits for a running bake and swaps it in (tools and tests).
  void waitForBake();
  // Of the last bake that finished.
  const NavBakeReport& lastBake() const { return last_report_; }
  // NavSurfaces call this: bake again at the start of the next frame.
  void surfacesChanged() { surfaces_changed_ = true; }

  // --- debug view --------------------------------------------------------------
  // Off by default. Lines of the mesh's polygons and each agent's way ahead
  // (its position, its next corners, its destination), rebuilt at most once
  // per frame; empty while off.
  void setDebugDraw(bool enabled) { debug_draw_ = enabled; }
  bool debugDraw() const { return debug_draw_; }
  const std::vector<DebugLine>& debugLines();

  // --- numbers -----------------------------------------------------------------
  int agentCount() const { return int(agents_.size()); }
  int agentsOnMesh() const;

  // --- System ------------------------------------------------------------------
  void beginFrame(World& world) override;
  void sceneUnloading(World& world) override;
  void sceneLoaded(World& world) override;

  // --- called by the agents ----------------------------------------------------
  void addAgent(NavMeshAgent* agent);
  void removeAgent(NavMeshAgent* agent);
  bool requestDestination(NavMeshAgent* agent);
  bool warpAgent(NavMeshAgent* agent, const Vec3& position);
  void resetAgentPath(NavMeshAgent* agent);
  bool agentOnMesh(const NavMeshAgent* agent) const;

  struct Crowd;

 private:
  void adopt(std::unique_ptr<NavMesh> mesh, const NavBakeReport& report);
  void adoptFinishedBake();
  void makeCrowd();
  bool place(NavMeshAgent* agent, const Vec3& position);
  void unplace(NavMeshAgent* agent);
  void pushParams(NavMeshAgent* agent, bool force);
  void afterStep(NavMeshAgent* agent);
  int filterFor(NavAreaMask mask);

  World& world_;
  std::filesystem::path cache_dir_;
  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<NavBakeJob> job_;
  NavBakeReport last_report_;
  uint64_t wanted_key_ = 0;  // key of the mesh in use or being baked
  bool surfaces_changed_ = false;
  std::unique_ptr<Crowd> crowd_;
  std::vector<NavMeshAgent*> agents_;
  std::vector<NavAreaMask> filters_;  // crowd query filter slots by mask
  bool debug_draw_ = false;
  uint64_t debug_frame_ = ~0ull;
  std::vector<DebugLine> debug_lines_;
  std::vector<DebugLine> mesh_lines_;  // kept until the mesh changes
};

// Adds the navigation system to the world (once; later calls do nothing).
// Find it afterwards with world.system<NavSystem>().
void installNavigation(World& world);

}  // namespace engine

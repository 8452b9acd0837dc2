/*
 * Keeps a world's navigation mesh up to date and moves agents over it with a Detour crowd. A
 * finished bake replaces the mesh and forces a new crowd, because a crowd is tied to the mesh it
 * was initialised with. Each frame starts a bake if surfaces changed, adopts a finished one,
 * passes agent changes to the crowd, steps it and copies the results back to the objects. A
 * crowd_index_ of -1 means an agent is off the mesh, and placed_version_ tells the system's own
 * moves from those of other code.
 */
#include "engine/nav/nav_system.h"

#include <algorithm>
#include <cmath>

#include <DetourCrowd.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/internal/nav_mesh_impl.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_surface.h"

namespace engine {

namespace {

constexpr int kMaxAgents = 1024;
constexpr float kMaxAgentRadius = 2.0f;  // units; sizes the crowd's neighbour grid
// Half sizes of the box searched for the mesh under an agent or a destination:
// spawn points and targets are often a little off the mesh, or above it.
const Vec3 kPlacementExtents(5.0f, 10.0f, 5.0f);
constexpr float kArriveSlack = 0.05f;  // units beyond the stopping distance still counted as there
constexpr float kMinBrakeSpeed = 0.25f; // units/s: braking never crawls slower than this

Vec3 vec(const float* v) { return Vec3(v[0], v[1], v[2]); }

}  // namespace

struct NavSystem::Crowd {
  dtCrowd* crowd = nullptr;
  ~Crowd() { dtFreeCrowd(crowd); }
};

NavSystem::NavSystem(World& world) : world_(world) {}

NavSystem::~NavSystem() {
  for (NavMeshAgent* a : agents_) {
    a->system_ = nullptr;
    a->slot_ = a->crowd_index_ = -1;
  }
  crowd_.reset();
  job_.reset();
}

// --- bakes ---------------------------------------------------------------------

void NavSystem::rebuild() {
  NavGeometry geometry = collectNavGeometry(world_);
  const uint64_t key = navBakeKey(geometry, bake_settings);
  // The key covers geometry and settings, so an unchanged scene stops here. An equal key alone is
  // not enough: with neither a mesh nor a running job there is nothing to keep, and the bake
  // starts again.
  if (key == wanted_key_ && (mesh_ || job_)) return;
  wanted_key_ = key;
  job_ = NavBaker::start(std::move(geometry), bake_settings, cache_dir_);
  if (world_.options().deterministic_loads) waitForBake();
}

void NavSystem::waitForBake() {
  if (!job_) return;
  job_->wait();
  adoptFinishedBake();
}

void NavSystem::adoptFinishedBake() {
  if (!job_ || !job_->ready()) return;
  std::unique_ptr<NavBakeJob> job = std::move(job_);
  // A bake for other geometry finished after a newer one was asked for.
  if (job->key() != wanted_key_) return;
  adopt(job->take(), job->report());
}

void NavSystem::adopt(std::unique_ptr<NavMesh> mesh, const NavBakeReport& report) {
  last_report_ = report;
  mesh_ = std::move(mesh);
  mesh_lines_.clear();
  debug_frame_ = ~0ull;
  makeCrowd();
}

void NavSystem::makeCrowd() {
  // Agent indices and filter slots belong to the old crowd and mean nothing in the next one. They
  // are cleared before the mesh check, so without a mesh every agent is simply off it.
  for (NavMeshAgent* a : agents_) a->crowd_index_ = -1;
  crowd_.reset();
  filters_.clear();
  if (!mesh_) return;
  crowd_ = std::make_unique<Crowd>();
  crowd_->crowd = dtAllocCrowd();
  if (!crowd_->crowd || !crowd_->crowd->init(kMaxAgents, kMaxAgentRadius, mesh_->impl().mesh)) {
    Log::error("Nav: the agent crowd could not be made");
    crowd_.reset();
    return;
  }
  // Steering round neighbours samples velocities each frame, the crowd's main
  // cost: a coarse adaptive pattern (5 directions, 2 rings, 1 refinement)
  // keeps 200 agents well under a millisecond and still avoids head-on meets.
  dtObstacleAvoidanceParams avoid = *crowd_->crowd->getObstacleAvoidanceParams(0);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  crowd_->crowd->setObstacleAvoidanceParams(0, &avoid);
  // Agents are placed again from where their objects stand now. base_offset is the height of the
  // object's origin above the mesh: an object at y 3 with offset 1 searches from y 2.
  for (NavMeshAgent* a : agents_) {
    a->filter_ = filterFor(a->area_mask);
    place(a, a->object().position() - Vec3(0, a->base_offset, 0));
  }
}

// A slot number indexes both filters_ and the crowd's own filter table, so the two must be filled
// together. Agents with equal masks share a slot.
int NavSystem::filterFor(NavAreaMask mask) {
  for (size_t i = 0; i < filters_.size(); ++i)
    if (filters_[i] == mask) return int(i);
  if (filters_.size() >= size_t(DT_CROWD_MAX_QUERY_FILTER_TYPE)) {
    Log::warning("Nav: more than 16 different agent area masks; extra ones walk every area");
    return 0;
  }
  filters_.push_back(mask);
  const int slot = int(filters_.size()) - 1;
  if (crowd_) *crowd_->crowd->getEditableFilter(slot) = nav_detail::filterFor(mask);
  return slot;
}

// --- frame -----------------------------------------------------------------------

void NavSystem::beginFrame(World& world) {
  if (surfaces_changed_) {
    surfaces_changed_ = false;
    rebuild();
  }
  adoptFinishedBake();
  if (!crowd_) return;
  const float dt = world.time().deltaTime;
  dtCrowd& crowd = *crowd_->crowd;

  for (NavMeshAgent* a : agents_) {
    Object& o = a->object();
    if (o.transformVersion() != a->placed_version_) {
      // Moved by code since we last placed it (or not yet placed): warp.
      const Vec3 p = o.position() - Vec3(0, a->base_offset, 0);
      unplace(a);
      place(a, p);
    }
    if (a->crowd_index_ < 0) continue;
    // A change of area_mask is noticed here. The agent takes the slot of the new mask and asks for
    // its destination again, since its path was found under the old one.
    if (a->filter_ >= int(filters_.size()) || !(filters_[size_t(a->filter_)] == a->area_mask)) {
      a->filter_ = filterFor(a->area_mask);
      a->request_pending_ = a->wants_destination_;
    }
    if (a->request_pending_) requestDestination(a);
    pushParams(a, false);
  }
  if (dt > 0.0f) crowd.update(dt, nullptr);
  for (NavMeshAgent* a : agents_)
    if (a->crowd_index_ >= 0) {
      a->remaining_dt_ = dt;
      afterStep(a);
    }
}

void NavSystem::pushParams(NavMeshAgent* a, bool force) {
  float top = a->stopped_ ? 0.0f : std::max(0.0f, a->speed);
  if (a->auto_braking && a->has_path_ && !a->arrived_ && std::isfinite(a->remaining_)) {
    // The speed from which `acceleration` stops it at the stopping distance.
    const float left = std::max(0.0f, a->remaining_ - a->stopping_distance);
    // Follows from v * v = 2 * a * d: with acceleration 8, 1 unit left allows 4 units/s and 0.25
    // left allows 2. remaining_ comes from an earlier step, so the limit tightens frame by frame.
    const float brake = std::sqrt(2.0f * std::max(0.01f, a->acceleration) * left);
    // The inner min stops the crawl speed from exceeding the agent's own limit: close to the goal
    // a speed of 2 drops to 0.25, a speed of 0.1 stays 0.1 and a stopped agent stays at 0.
    top = std::min(top, std::max(brake, std::min(top, kMinBrakeSpeed)));
  }
  // Skips the call when nothing has changed. A newly added crowd agent needs force, because the
  // pushed_ values describe what an earlier one was given.
  if (!force && top == a->pushed_speed_ && a->acceleration == a->pushed_accel_ &&
      a->radius == a->pushed_radius_ && a->height == a->pushed_height_ &&
      a->filter_ == a->pushed_filter_)
    return;
  dtCrowdAgentParams p{};
  p.radius = std::clamp(a->radius, 0.05f, kMaxAgentRadius);
  p.height = std::max(0.1f, a->height);
  p.maxAcceleration = std::max(0.0f, a->acceleration);
  p.maxSpeed = top;
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = std::max(p.radius * 30.0f, top * 2.0f);
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = (unsigned char)a->filter_;
  crowd_->crowd->updateAgentParameters(a->crowd_index_, &p);
  a->pushed_speed_ = top;
  a->pushed_accel_ = a->acceleration;
  a->pushed_radius_ = a->radius;
  a->pushed_height_ = a->height;
  a->pushed_filter_ = a->filter_;
}

void NavSystem::afterStep(NavMeshAgent* a) {
  dtCrowd& crowd = *crowd_->crowd;
  const dtCrowdAgent* ag = crowd.getAgent(a->crowd_index_);
  if (!ag || !ag->active) return;
  const float dt = a->remaining_dt_;
  const Vec3 pos = vec(ag->npos);
  a->velocity_ = vec(ag->vel);

  Object& o = a->object();
  o.setPosition(pos + Vec3(0, a->base_offset, 0));
  // flat.y holds world z, so the yaw below is measured from +Z towards +X: motion along +X gives
  // 90 degrees.
  const Vec2 flat(a->velocity_.x, a->velocity_.z);
  if (a->update_rotation && glm::length(flat) > 0.05f && dt > 0.0f) {
    // +Z is forward: yaw so the object faces its motion, at most angular_speed.
    const Quat want = glm::angleAxis(std::atan2(flat.x, flat.y), kUp);
    const Quat have = o.rotation();
    const float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(have) * want)));
    const float step = a->angular_speed * dt;
    // Slerp covers step / angle of the turn: with 90 degrees to go and a step of 6, one fifteenth.
    // The tiny-angle test avoids dividing by almost zero.
    o.setRotation(angle <= step || angle < 1e-3f ? want : glm::slerp(have, want, step / angle));
  }
  // Must come after the writes above, or the next beginFrame would take this move for one made by
  // other code and warp the agent.
  a->placed_version_ = o.transformVersion();

  switch (ag->targetState) {
    case DT_CROWDAGENT_TARGET_VALID: {
      a->has_path_ = true;
      a->path_pending_ = false;
      a->path_status_ = ag->partial ? NavPathStatus::Partial : NavPathStatus::Complete;
      a->path_end_ = vec(ag->corridor.getTarget());
      a->corners_.clear();
      float d = 0.0f;
      Vec3 prev = pos;
      for (int i = 0; i < ag->ncorners; ++i) {
        const Vec3 c = vec(&ag->cornerVerts[i * 3]);
        d += glm::distance(prev, c);
        a->corners_.push_back(c);
        prev = c;
      }
      // The crowd keeps just the next few corners. If the last is not the path's end, the rest
      // counts as a straight line, so remaining_ can be too low on a winding path. Legs of 3 and 4
      // with the end 5 further on give 12.
      if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += glm::distance(prev, a->path_end_);
      a->remaining_ = d;
      // With a stopping distance of 1, the agent arrives at 1.05 or less. Dropping the target
      // leads to the TARGET_NONE case in later steps, where remaining_ becomes the straight
      // distance to path_end_.
      if (!a->arrived_ && d <= a->stopping_distance + kArriveSlack) {
        a->arrived_ = true;
        crowd.resetMoveTarget(a->crowd_index_);  // brakes by the acceleration
      }
      break;
    }
    case DT_CROWDAGENT_TARGET_FAILED:
      a->has_path_ = false;
      a->path_pending_ = false;
      a->path_status_ = NavPathStatus::Invalid;
      a->remaining_ = std::numeric_limits<float>::infinity();
      a->corners_.clear();
      break;
    case DT_CROWDAGENT_TARGET_NONE:
      if (a->arrived_) a->remaining_ = glm::distance(pos, a->path_end_);
      a->corners_.clear();
      break;
    default:  // requesting, or waiting in the path queue
      a->path_pending_ = true;
      break;
  }
}

// --- agents ----------------------------------------------------------------------

void NavSystem::addAgent(NavMeshAgent* a) {
  a->system_ = this;
  a->slot_ = int(agents_.size());
  agents_.push_back(a);
  a->crowd_index_ = -1;
  a->placed_version_ = ~0ull;  // placed at the next frame, or right now below
  if (crowd_) {
    a->filter_ = filterFor(a->area_mask);
    place(a, a->object().position() - Vec3(0, a->base_offset, 0));
  }
}

void NavSystem::removeAgent(NavMeshAgent* a) {
  if (a->slot_ < 0 || a->system_ != this) return;
  unplace(a);
  // Swap-remove: the last agent takes the slot.
  const size_t slot = size_t(a->slot_);
  // With three agents, removing slot 0 moves the agent of slot 2 there. If the removed agent is
  // itself the last, these lines write to it, so its own slot_ is set to -1 after them.
  agents_[slot] = agents_.back();
  agents_[slot]->slot_ = int(slot);
  agents_.pop_back();
  a->slot_ = -1;
}

bool NavSystem::place(NavMeshAgent* a, const Vec3& position) {
  Object& o = a->object();
  a->placed_version_ = o.transformVersion();  // tried here; retried when it moves
  if (!crowd_) return false;
  const dtQueryFilter filter = nav_detail::filterFor(a->area_mask);
  dtPolyRef ref = 0;
  float snapped[3];
  // The search reaches 5 units sideways and 10 up or down. ref stays 0 when no polygon the mask
  // allows lies inside, and then the agent stays off the mesh and its object is not moved.
  mesh_->impl().query->findNearestPoly(&position.x, &kPlacementExtents.x, &filter, &ref, snapped);
  if (!ref) return false;
  dtCrowdAgentParams p{};
  p.radius = 0.5f;
  p.height = 2.0f;
  const int idx = crowd_->crowd->addAgent(snapped, &p);
  if (idx < 0) {
    static bool told = false;
    if (!told) Log::warning("Nav: the crowd is full (" + std::to_string(kMaxAgents) + " agents)");
    told = true;
    return false;
  }
  a->crowd_index_ = idx;
  pushParams(a, true);
  o.setPosition(vec(snapped) + Vec3(0, a->base_offset, 0));
  a->placed_version_ = o.transformVersion();
  a->velocity_ = Vec3(0.0f);
  // A new crowd agent has no target. Asking again lets a journey go on after a mesh swap or a
  // warp.
  if (a->wants_destination_) a->request_pending_ = true;
  return true;
}

void NavSystem::unplace(NavMeshAgent* a) {
  if (crowd_ && a->crowd_index_ >= 0) crowd_->crowd->removeAgent(a->crowd_index_);
  a->crowd_index_ = -1;
  a->corners_.clear();
}

bool NavSystem::requestDestination(NavMeshAgent* a) {
  // Both flags are raised first, so a request made off the mesh counts as accepted and waits until
  // beginFrame finds the agent placed.
  a->request_pending_ = true;
  a->path_pending_ = true;
  if (!crowd_ || a->crowd_index_ < 0) return true;  // given to the crowd once placed
  // Cleared before the search, so a destination that cannot be reached is not tried again every
  // frame; the path becomes Invalid instead.
  a->request_pending_ = false;
  const dtQueryFilter filter = nav_detail::filterFor(a->area_mask);
  dtPolyRef ref = 0;
  float target[3];
  mesh_->impl().query->findNearestPoly(&a->destination_.x, &kPlacementExtents.x, &filter, &ref, target);
  if (!ref || !crowd_->crowd->requestMoveTarget(a->crowd_index_, ref, target)) {
    a->path_pending_ = false;
    a->has_path_ = false;
    a->path_status_ = NavPathStatus::Invalid;
    a->remaining_ = std::numeric_limits<float>::infinity();
    return false;
  }
  a->arrived_ = false;
  return true;
}

bool NavSystem::warpAgent(NavMeshAgent* a, const Vec3& position) {
  // The old place in the crowd is given up before the new one is found, so a failed warp leaves
  // the agent off the mesh.
  unplace(a);
  return place(a, position);
}

void NavSystem::resetAgentPath(NavMeshAgent* a) {
  if (crowd_ && a->crowd_index_ >= 0) crowd_->crowd->resetMoveTarget(a->crowd_index_);
  a->corners_.clear();
}

bool NavSystem::agentOnMesh(const NavMeshAgent* a) const { return crowd_ && a->crowd_index_ >= 0; }

int NavSystem::agentsOnMesh() const {
  int n = 0;
  for (const NavMeshAgent* a : agents_) n += a->crowd_index_ >= 0 ? 1 : 0;
  return n;
}

// --- scenes ----------------------------------------------------------------------

void NavSystem::sceneUnloading(World&) {
  job_.reset();  // cancels the tiles not started
  wanted_key_ = 0;
  adopt(nullptr, NavBakeReport{});
}

void NavSystem::sceneLoaded(World&) {
  // Surfaces enabled during the load may have raised the flag. The rebuild below already covers
  // them, so clearing it spares a second gathering next frame.
  surfaces_changed_ = false;
  rebuild();
}

// --- debug view ------------------------------------------------------------------

const std::vector<DebugLine>& NavSystem::debugLines() {
  if (!debug_draw_) {
    debug_lines_.clear();
    return debug_lines_;
  }
  if (debug_frame_ == world_.time().frameCount) return debug_lines_;
  debug_frame_ = world_.time().frameCount;
  if (mesh_ && mesh_lines_.empty()) mesh_->appendDebugLines(mesh_lines_);
  debug_lines_ = mesh_lines_;
  constexpr float kLift = 0.1f;
  const Vec3 up(0, kLift, 0);
  for (const NavMeshAgent* a : agents_) {
    if (a->crowd_index_ < 0) continue;
    const Vec3 p = a->object().position() - Vec3(0, a->base_offset, 0) + up;
    constexpr int kSegments = 12;
    for (int k = 0; k < kSegments; ++k) {
      const float t0 = 6.2831853f * float(k) / kSegments, t1 = 6.2831853f * float(k + 1) / kSegments;
      debug_lines_.push_back(DebugLine{p + a->radius * Vec3(std::cos(t0), 0, std::sin(t0)),
                                       p + a->radius * Vec3(std::cos(t1), 0, std::sin(t1)),
                                       nav_debug_colors::kAgent});
    }
    if (!a->has_path_ || a->arrived_) continue;
    Vec3 prev = p;
    for (const Vec3& c : a->corners_) {
      debug_lines_.push_back(DebugLine{prev, c + up, nav_debug_colors::kAgentPath});
      prev = c + up;
    }
    // Draws the stretch beyond the known corners, unless the last corner already is the path's
    // end.
    if (glm::distance(prev, a->path_end_ + up) > 1e-3f)
      debug_lines_.push_back(DebugLine{prev, a->path_end_ + up, nav_debug_colors::kAgentPath});
  }
  return debug_lines_;
}

// --- install ---------------------------------------------------------------------

void installNavigation(World& world) {
  if (world.system<NavSystem>()) return;
  NavSystem& nav = world.addSystem<NavSystem>(world);
  // A preferences file saves/prefs.json puts the cache in saves/navcache; without one the
  // directory stays empty and no bakes are kept.
  if (!world.options().prefs_file.empty())
    nav.setCacheDir(world.options().prefs_file.parent_path() / "navcache");
}

}  // namespace engine

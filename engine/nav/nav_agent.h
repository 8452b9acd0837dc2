#pragma once
// An agent that walks its object over the navigation mesh toward a
// destination, steering round other agents (DetourCrowd underneath).
//
// Each frame, at the start of the frame before the physics steps and the
// behaviours' updates (NavSystem::beginFrame, game thread):
//   1. an object moved by code since the agent last placed it is warped to
//      where it was put (seen through the object's transform version);
//   2. changed fields (speed, acceleration, radius...) reach the crowd;
//   3. the crowd moves every agent by the frame's scaled time (nothing moves
//      at time scale 0);
//   4. each agent puts its object at its new place (the mesh surface plus
//      base_offset) and turns it toward its motion by angular_speed.
// So a destination set in update() is acted on from the next frame.
//
// Until the scene's mesh is baked (or when the object stands off the mesh)
// the agent is not on the mesh: it keeps its destination, does not move, and
// starts as soon as it can be placed.
#include <limits>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavSystem;

class NavMeshAgent : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  float speed = 3.5f;               // units/s, top speed along the path (0 stands still)
  float acceleration = 8.0f;        // units/s^2, for speeding up and braking
  float angular_speed = 120.0f;     // degrees/s the object turns toward its motion
  float stopping_distance = 0.0f;   // units: stops this far (along the path) from the destination
  float radius = 0.5f;              // units, kept from other agents
  float height = 2.0f;              // units
  float base_offset = 0.0f;         // units the object's origin stands above the mesh surface
  bool auto_braking = true;         // slow down so as to stop at the stopping distance
  bool update_rotation = true;      // turn the object toward its motion
  NavAreaMask area_mask;            // areas it may walk on: "area_mask": ["walkable", "drivable"]

  // --- driving it ------------------------------------------------------------
  // Asks for a path to `target`. False when the mesh is ready and no part of
  // it lies near `target` (nothing changes then); before the mesh is ready
  // the request waits for it and true is returned.
  bool setDestination(const Vec3& target);
  const Vec3& destination() const { return destination_; }
  // Forgets the destination and brakes.
  void resetPath();
  // Moves the agent (and its object) to the point of the mesh nearest to
  // `position`, keeping its destination. False when no mesh is near.
  bool warp(const Vec3& position);
  // Stops or resumes moving along the path, keeping it.
  void setStopped(bool stopped) { stopped_ = stopped; }
  bool isStopped() const { return stopped_; }

  // --- what it is doing ------------------------------------------------------
  bool isOnNavMesh() const;
  // A destination was asked for and its path is not computed yet.
  bool pathPending() const { return path_pending_; }
  // A path to the destination (or as near as it goes) is known; stays true
  // after arrival until resetPath().
  bool hasPath() const { return has_path_; }
  NavPathStatus pathStatus() const { return path_status_; }
  // Along the path to its end, units; infinity while it is not known.
  float remainingDistance() const { return remaining_; }
  // units/s, as last moved by the crowd.
  const Vec3& velocity() const { return velocity_; }
  // The agent's next turns (at most a few, from the crowd's corridor),
  // ending at the path's end when it is near.
  const std::vector<Vec3>& steeringCorners() const { return corners_; }

  void onEnable() override;
  void onDisable() override;
  ~NavMeshAgent() override;

 private:
  friend class NavSystem;
  NavSystem* system_ = nullptr;
  int slot_ = -1;          // in the system's agent list
  int crowd_index_ = -1;   // in the crowd, -1 when not placed
  uint64_t placed_version_ = ~0ull;  // object's transform version after we last moved it
  Vec3 destination_{0.0f};
  bool wants_destination_ = false;  // a destination is set
  bool request_pending_ = false;    // not yet given to the crowd
  bool path_pending_ = false;       // asked for, path not known yet
  bool has_path_ = false;
  bool arrived_ = false;
  bool stopped_ = false;
  NavPathStatus path_status_ = NavPathStatus::Invalid;
  float remaining_ = std::numeric_limits<float>::infinity();
  Vec3 velocity_{0.0f};
  Vec3 path_end_{0.0f};
  std::vector<Vec3> corners_;
  float pushed_speed_ = -1.0f;  // the crowd's copy of the top speed, after braking
  float pushed_accel_ = -1.0f, pushed_radius_ = -1.0f, pushed_height_ = -1.0f;
  int filter_ = 0, pushed_filter_ = -1;  // crowd query filter slot
  float remaining_dt_ = 0.0f;            // the step's scaled time, s
};

}  // namespace engine

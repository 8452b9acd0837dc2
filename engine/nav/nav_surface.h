#pragma once
// What a scene gives the navigation bake. A NavSurface marks the static
// colliders on its object (and below it, unless include_children is off) as
// ground of one area: their upward faces become the mesh. Every other static
// collider of the scene (no rigid body on it or above it, not a trigger) is an
// obstacle: boxes, spheres, capsules and convex meshes block their whole
// volume; a non-convex mesh blocks at its faces only, so a closed building
// mesh should come with a box or convex collider to keep its inside closed.
//
// Enabling or disabling a NavSurface after the scene has loaded makes the
// navigation system bake again (see nav_system.h); other collider changes do
// not: call NavSystem::rebuild() after moving static geometry by code.
#include "engine/core/behaviour.h"
#include "engine/nav/nav_types.h"

namespace engine {

class World;

class NavSurface : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  NavArea area = NavArea::Walkable;  // "walkable" or "drivable"
  bool include_children = true;      // colliders of the objects below count too

  void onEnable() override;
  void onDisable() override;
};

// The bake input of the world's active objects: NavSurface colliders as
// ground, other static colliders as obstacles. Walks the hierarchy in order,
// so the same scene always gives the same geometry (and cache key).
NavGeometry collectNavGeometry(World& world);

}  // namespace engine

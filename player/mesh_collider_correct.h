#pragma once
// MeshColliderCorrect: on the collision copy of a drivable vehicle's mesh.
// Whatever got attached to the copy (a prop stuck by a crash) is handed on
// to the visible mesh, so it moves with the vehicle the player sees.
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"

class MeshColliderCorrect : public engine::Behaviour {
 public:
  engine::Handle<engine::Object> Mesh;  // the vehicle's visible mesh
  void onCollisionEnter(const engine::Collision&) override;
};

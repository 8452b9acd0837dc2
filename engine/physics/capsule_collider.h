#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A capsule along one local axis: `height` is the full length, caps included
// (never less than 2 x radius), the default stands upright like a person.
class CapsuleCollider : public Collider {
 public:
  enum Direction { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

  float radius = 0.5f;  // units, before scale
  float height = 2.0f;  // units, end to end, before scale
  int direction = kAxisY;

  detail::ShapeDesc shapeDesc() const override;
};

}  // namespace engine

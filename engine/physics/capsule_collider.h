#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A capsule along one local axis: `height` is the full length, caps included
// (never less than 2 x radius), the default stands upright like a person.
class CapsuleCollider : public Collider {
 public:
  enum Direction { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

  ColliderField<float> radius{this, 0.5f};  // units, before scale
  ColliderField<float> height{this, 2.0f};  // units, end to end, before scale
  ColliderField<int> direction{this, kAxisY};

  detail::ShapeDesc shapeDesc() const override;
};

}  // namespace engine

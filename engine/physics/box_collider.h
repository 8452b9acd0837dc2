#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A box, `size` long along the object's local axes, centred on `center`.
class BoxCollider : public Collider {
 public:
  ColliderField<Vec3> size{this, Vec3(1.0f)};  // units, full length on x, y, z (before the object's scale)

  detail::ShapeDesc shapeDesc() const override;
};

}  // namespace engine

#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A sphere of `radius` at `center`; a non-uniform scale uses its largest axis.
class SphereCollider : public Collider {
 public:
  ColliderField<float> radius{this, 0.5f};  // units, before the object's scale

  detail::ShapeDesc shapeDesc() const override;
};

}  // namespace engine

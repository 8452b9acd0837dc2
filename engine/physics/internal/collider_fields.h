#pragma once
// Scene-data fields every collider shares.
#include "engine/core/registry.h"
#include "engine/physics/collider.h"

namespace engine::detail {

template <class T>
void colliderFields(TypeBuilder<T>& t) {
  t.field("is_trigger", static_cast<bool T::*>(&Collider::is_trigger));
  t.field("center", static_cast<Vec3 T::*>(&Collider::center));
  t.field("friction", static_cast<float T::*>(&Collider::friction));
  t.field("bounciness", static_cast<float T::*>(&Collider::bounciness));
}

}  // namespace engine::detail

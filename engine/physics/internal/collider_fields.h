#pragma once
// Scene-data fields every collider shares.
#include "engine/core/registry.h"
#include "engine/physics/collider.h"

namespace engine {

// A ColliderField reads and writes as its value; writing through the field
// tells the physics world.
template <class T>
struct FieldCodec<ColliderField<T>> {
  static const char* typeName() { return FieldCodec<T>::typeName(); }
  static bool read(FieldReader in, ColliderField<T>& field, LoadContext& ctx) {
    T value = field.get();
    if (!FieldCodec<T>::read(in, value, ctx)) return false;
    field = value;
    return true;
  }
  static void write(const ColliderField<T>& field, FieldWriter out) {
    FieldCodec<T>::write(field.get(), out);
  }
};

}  // namespace engine

namespace engine::detail {

template <class T>
void colliderFields(TypeBuilder<T>& t) {
  t.field("is_trigger", static_cast<ColliderField<bool> T::*>(&Collider::is_trigger));
  t.field("center", static_cast<ColliderField<Vec3> T::*>(&Collider::center));
  t.field("friction", static_cast<ColliderField<float> T::*>(&Collider::friction));
  t.field("bounciness", static_cast<ColliderField<float> T::*>(&Collider::bounciness));
}

}  // namespace engine::detail

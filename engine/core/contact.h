#pragma once
// What contact and trigger callbacks receive. The physics module fills these
// after each step; the types of collider and rigid body live there.
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class Object;
class Collider;
class RigidBody;

// A trigger event: the other collider, its object and its rigid body (if any).
struct TriggerContact {
  Collider* other = nullptr;         // the other side's collider
  Object* other_object = nullptr;    // the object of that collider
  RigidBody* other_body = nullptr;   // the rigid body owning it, or null
  Collider* self = nullptr;          // our collider that saw the event
};

// A collision event, as TriggerContact plus the contact geometry.
struct Collision : TriggerContact {
  Vec3 relative_velocity{0.0f};  // units/s, other relative to self
  Vec3 point{0.0f};              // a world contact point
  Vec3 normal{0.0f};             // from other towards self
  float impulse = 0.0f;          // N*s
};

}  // namespace engine

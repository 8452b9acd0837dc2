#pragma once
// A kinematic character mover: walks an upright capsule through the physics
// world by sweeping it, with gravity, steps over kerbs up to step_height,
// slides along walls and does not climb slopes steeper than slope_limit.
// Nothing pushes it (it has no body of its own in the simulation); it stops
// at static and moving solids alike and passes through trigger volumes.
//
// Put it on the character's object and call move() once per step (from a
// per-physics-step or per-frame callback) with the velocity the player asks
// for; it moves the object. The capsule stands on the object's origin by
// default (centre at `center`, in the object's axes, never turned: the
// capsule stays upright whatever the object's rotation). Colliders on the
// character's own object or below it are never hit.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine {

class Collider;

class CharacterMotion : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  float radius = 0.4f;             // units
  float height = 1.8f;             // units, end to end (at least 2 x radius)
  Vec3 center{0.0f, 0.9f, 0.0f};   // capsule centre from the object's origin, units
  float step_height = 0.3f;        // units: kerbs and stairs up to this are walked onto
  float slope_limit = 45.0f;       // degrees: steeper ground is a wall and is slid off
  float skin_width = 0.02f;        // units kept between the capsule and what it touches
  float gravity_scale = 1.0f;      // x the physics world's gravity
  LayerMask mask = LayerMask::all();  // what stops it

  enum Flags : uint32_t {
    kNone = 0,
    kGrounded = 1 << 0,  // stands on walkable ground after the move
    kSides = 1 << 1,     // touched a wall (or ground too steep to walk) on the way
    kAbove = 1 << 2,     // touched a ceiling
    kStepped = 1 << 3,   // walked up onto something (a kerb, a stair)
  };

  // Moves by `velocity` (units/s) for `dt` seconds: x and z walk; a positive
  // y takes off upward at that speed (a jump) and gravity then brings it
  // down. Returns Flags.
  uint32_t move(const Vec3& velocity, float dt);

  bool isGrounded() const { return flags_ & kGrounded; }
  uint32_t flags() const { return flags_; }
  // Normal of the ground stood on (up while in the air), and its collider.
  Vec3 groundNormal() const { return ground_normal_; }
  Collider* groundCollider() const { return ground_; }
  // units/s: speed of the fall (negative) or climb; 0 on the ground.
  float verticalSpeed() const { return vertical_speed_; }
  // What the last move really did, units/s.
  Vec3 velocity() const { return velocity_; }

 private:
  uint32_t flags_ = kNone;
  Vec3 ground_normal_{0.0f, 1.0f, 0.0f};
  Collider* ground_ = nullptr;
  float vertical_speed_ = 0.0f;
  Vec3 velocity_{0.0f};
};

}  // namespace engine

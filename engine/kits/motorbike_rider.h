#pragma once
// The rider of a motorbike: a skinned person seated on the bike (an object
// below the bike's root, feet origin on the bike's origin), animated by the
// Animator controller "moto_rider" whose float parameter `lean` (-1 full
// left .. 1 full right) follows the bike's lean, and thrown off through its
// Ragdoll on a crash.
//
// `crashed` is the flag the game's crash trigger sets (and the bike's own
// crash detection too). At the next frame step the rider leaves the bike
// (unparented, keeping its world pose), goes limp with the bike's velocity
// plus rider_throw_up upward, and the bike crashes as well. The limp rider
// does not get up by itself; reseat() puts it back on the saddle, animated.
//
// Scene data: {"type": "MotorbikeRider"} beside an Animator and a Ragdoll.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine::anim {
class Animator;
class Ragdoll;
}  // namespace engine::anim

namespace engine::kits {

class MotorbikePhysicsController;

class MotorbikeRider : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  bool crashed = false;         // set: the rider falls off at the next frame
  float full_lean_deg = 45.0f;  // bike lean that gives the animation's full lean

  // --- run time -------------------------------------------------------------
  bool thrown() const { return thrown_; }
  // The bike this rider sits on (found above it when first active; kept
  // after the throw).
  MotorbikePhysicsController* bike() const;
  // Back on the saddle of its bike, animated, `crashed` cleared.
  void reseat();

  void onStart() override;
  void update() override;

 private:
  void throwOff();

  Handle<MotorbikePhysicsController> bike_;
  Vec3 seat_position_{0.0f};  // local pose under the bike, taken at start
  Quat seat_rotation_{1, 0, 0, 0};
  bool thrown_ = false;
};

}  // namespace engine::kits

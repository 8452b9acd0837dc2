#pragma once
// A chase camera for the driven car: sits behind and above the car, looks a
// little ahead of it, follows on a spring, widens its field of view with
// speed and comes in closer rather than look through a wall.
//
// Each frame, after the car has moved (after-update step):
//   target   `target` when set and active, else the active object named
//            `target_name` ("Car_Driving", looked up while there is none:
//            the name index makes that O(1));
//   heading  the car's forward, flattened, turned towards at heading_rate
//            (so the view swings round behind the car, not at once);
//   place    distance behind along the heading and height above the car;
//            aim at look_height above the car, led by its velocity x
//            look_ahead (at most max_look_ahead m);
//   walls    a ray from the aim point to the wanted place, against
//            collision_mask (the car's own colliders skipped): the camera
//            stops wall_margin short of the first hit;
//   spring   the offset from the car and the rotation approach the wanted
//            ones at follow_rate and look_rate (share 1 - e^(-rate dt) of
//            the way each frame, the same feel at any frame rate), so a car
//            at a steady speed is not left behind; a new target is jumped to;
//   lens     the Camera on this object gets fov_still at a standstill up to
//            fov_fast at fov_speed_kmh and above.
//
// Scene data:
//   {"type": "CarChaseCamera", "distance": 6.5, "height": 2.2,
//    "collision_mask": ["Default", "Walls", "Terrain"]}
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine::kits {

class CarChaseCamera : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  Handle<Object> target;                  // the car; empty: found by target_name
  std::string target_name = "Car_Driving";
  float distance = 6.5f;          // m behind the car
  float height = 2.2f;            // m above the car's origin
  float look_height = 1.0f;       // m above the car's origin, the point looked at
  float look_ahead = 0.3f;        // s of the car's velocity the aim point leads by
  float max_look_ahead = 6.0f;    // m
  float follow_rate = 7.0f;       // 1/s
  float look_rate = 10.0f;        // 1/s
  float heading_rate = 3.5f;      // 1/s
  float fov_still = 58.0f;        // degrees
  float fov_fast = 72.0f;         // degrees
  float fov_speed_kmh = 180.0f;   // km/h
  float wall_margin = 0.3f;       // m kept from a wall
  float min_distance = 1.2f;      // m: never closer to the aim point than this
  LayerMask collision_mask = LayerMask::defaultRaycast();

  // --- state ----------------------------------------------------------------
  Object* currentTarget() const { return followed_.get(); }
  // Where the camera wants to be this frame, before the spring (m, world).
  Vec3 wantedPosition() const { return wanted_; }
  bool blockedByWall() const { return blocked_; }

  // Puts the camera where it wants to be now (a cut).
  void snap();

  void lateUpdate() override;

 private:
  Object* findTarget();
  void computeWanted(Object& car);

  Handle<Object> followed_;
  Vec3 heading_{0, 0, 1};
  Vec3 wanted_{0.0f}, aim_{0.0f};
  Vec3 last_car_position_{0.0f};
  Vec3 follow_origin_{0.0f};  // the car's position the camera's offset was taken from
  bool blocked_ = false;
};

}  // namespace engine::kits

#pragma once
// "Camera_Moto": the motorbike's camera. It follows its target (the bike; the
// object named "Car_Driving" is looked up while it has none) in one of a
// list of views, and steps to the next view, after the last back to the
// first, on the named message "CameraSwitch".
//
// A view is an offset and a look-at point in the bike's heading frame (x
// right, y up, z forward; the frame turns with the bike's heading but not
// with its lean or pitch), and a field of view. Chase views are smoothed
// (position and aim ease towards the view at follow_speed / look_speed per
// second); a `rigid` view (first person) sits exactly on the bike and leans
// with it. A ray from the look-at point to the wanted position keeps the
// camera on this side of walls (wall_layers, wall_margin short of the hit).
//
// After a crash it follows the thrown rider, whose object follows the limp
// body's pelvis, in the heading the bike had when it crashed.
//
// Scene data:
//   {"type": "MotoCamera", "views": [{"name": "chase_near", "offset": [0, 1.7, -4.2],
//     "look_at": [0, 1.0, 2.0], "field_of_view": 62}], "view": 0}
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine::kits {

struct MotoCameraView {
  std::string name;
  Vec3 offset{0.0f, 1.7f, -4.2f};   // m, camera in the heading frame
  Vec3 look_at{0.0f, 1.0f, 2.0f};   // m, aimed at, in the heading frame
  float field_of_view = 62.0f;      // degrees, vertical
  bool rigid = false;               // no smoothing, leans with the bike
};

// Chase near, chase far, low side, first person.
std::vector<MotoCameraView> defaultMotoCameraViews();

class MotoCamera : public Behaviour {
 public:
  // --- scene data ---------------------------------------------------------
  ObjectRef target;                 // the bike; empty: the object named "Car_Driving"
  std::vector<MotoCameraView> views = defaultMotoCameraViews();
  int view = 0;                     // index into views
  float follow_speed = 10.0f;       // 1/s, position easing (trails by speed / follow_speed)
  float look_speed = 10.0f;         // 1/s, aim easing
  float wall_margin = 0.3f;         // m kept from a wall between the bike and the camera
  LayerMask wall_layers = LayerMask::layer(kLayerDefault) | LayerMask::layer(kLayerTerrain) |
                          LayerMask::layer(kLayerWalls);

  // The named message "CameraSwitch": the next view, after the last the first.
  void CameraSwitch();
  const MotoCameraView* currentView() const;
  // The object followed now: the thrown rider after a crash, else the target.
  Object* followed() const;
  // Puts the camera on its view at once (no easing), e.g. after a teleport.
  void snap();

  void onStart() override { snap(); }
  void lateUpdate() override;

 private:
  bool place(float ease_position, float ease_look);
  Vec3 heading_{0.0f, 0.0f, 1.0f};  // the last heading seen, kept through a crash
};

}  // namespace engine::kits

namespace engine {
template <>
struct FieldCodec<kits::MotoCameraView> {
  static const char* typeName() { return "motorbike camera view"; }
  static bool read(FieldReader in, kits::MotoCameraView& v, LoadContext& ctx);
  static void write(const kits::MotoCameraView& v, FieldWriter out);
};
}  // namespace engine

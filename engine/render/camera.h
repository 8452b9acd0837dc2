#pragma once
// A camera draws the scene from its object's pose, looking along the
// object's +z with +y up. Several cameras draw in order of `depth` (lowest
// first) into their viewport rectangles; disabling the component (or
// deactivating its object) takes it out.
//
// Scene data:
//   {"type": "Camera", "field_of_view": 60, "near_clip": 0.3, "far_clip": 800,
//    "depth": 0, "clear": "sky", "background": "#334455", "viewport": [0, 0, 1, 1]}
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

enum class CameraClear { Sky, Color, Depth, Nothing };
template <>
struct EnumNames<CameraClear> {
  static constexpr std::pair<CameraClear, const char*> items[] = {
      {CameraClear::Sky, "sky"}, {CameraClear::Color, "color"},
      {CameraClear::Depth, "depth"}, {CameraClear::Nothing, "nothing"}};
};
template <>
struct FieldCodec<CameraClear> : EnumCodec<CameraClear> {
  static const char* typeName() { return "camera clear"; }
};

// A ray from a camera through a screen point.
struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit
};

class Camera : public Behaviour {
 public:
  float field_of_view = 60.0f;  // degrees, vertical
  float near_clip = 0.3f;       // m
  float far_clip = 1000.0f;     // m
  float depth = 0.0f;           // draw order: lower first
  CameraClear clear = CameraClear::Sky;
  Color background{0.19f, 0.30f, 0.47f, 1.0f};  // for clear "color"
  Vec4 viewport{0, 0, 1, 1};    // normalised x, y (from the bottom left), width, height
  bool orthographic = false;
  float orthographic_size = 5.0f;  // m, half the view height when orthographic
  int culling_mask = -1;           // layers drawn (bit per object layer)

  // Matrices. The view maps the object's +z to GL's -z (the view mirrors, so
  // the world's +x appears on the right of a camera looking along +z).
  Mat4 view() const;
  Mat4 projection(float aspect) const;
  Mat4 viewProjection(float aspect) const { return projection(aspect) * view(); }
  // Aspect of this camera's viewport on a target of that size.
  float aspectFor(int target_width, int target_height) const;

  // Screen points are window pixels with the origin at the top left.
  Ray screenPointToRay(Vec2 pixel, int window_width, int window_height) const;
  // x, y in window pixels (origin top left), z the distance in front (m);
  // z < 0 for points behind the camera.
  Vec3 worldToScreenPoint(const Vec3& world, int window_width, int window_height) const;

  // Enabled cameras of that world in the order they were enabled.
  static std::vector<Camera*> all(const World& world);
  // The camera tagged "MainCamera", else the first enabled one; null if none.
  static Camera* main(const World& world);

  ~Camera() override;
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine

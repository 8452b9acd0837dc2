#pragma once
// Lights. A directional light shines along its object's +z (the sun, or the
// moon at night) and may cast shadows; point lights (street lamps, sirens,
// explosions) light what is within `range`; spot lights (headlights) are
// point lights that shine only inside a cone around their object's +z. The
// renderer uses the brightest directional light and the eight point or spot
// lights that matter most to a camera (light cards add lamps: light_cards.h).
//
// Scene data:
//   {"type": "Light", "kind": "directional", "color": "#fff1dd", "intensity": 1.0, "shadows": true}
//   {"type": "Light", "kind": "point", "color": "#ffcc88", "intensity": 2, "range": 12}
//   {"type": "Light", "kind": "spot", "intensity": 3, "range": 25, "spot_angle": 50}
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

enum class LightKind { Directional, Point, Spot };
template <>
struct EnumNames<LightKind> {
  static constexpr std::pair<LightKind, const char*> items[] = {
      {LightKind::Directional, "directional"}, {LightKind::Point, "point"}, {LightKind::Spot, "spot"}};
};
template <>
struct FieldCodec<LightKind> : EnumCodec<LightKind> {
  static const char* typeName() { return "light kind"; }
};

class Light : public Behaviour {
 public:
  LightKind kind = LightKind::Point;
  Color color{1, 1, 1, 1};
  float intensity = 1.0f;  // 1 = a clear midday sun (directional) or a street lamp (point)
  float range = 10.0f;     // m, point and spot lights: no light beyond
  float spot_angle = 60.0f;  // degrees, spot lights: the whole cone (its edge softens over ~7 degrees)
  bool shadows = false;    // directional only

  Vec3 direction() const { return object().forward(); }

  ~Light() override;
  void onEnable() override;
  void onDisable() override;
  uint32_t list_slot_ = UINT32_MAX;
};

}  // namespace engine

#pragma once
// The look of a scene's surroundings: sky, fog, ambient light and the glow of
// lamps and windows, in a day and a night variant. One per scene (the last
// enabled one wins); without one the renderer uses the day defaults.
//
// Scene data (every key of "day" / "night" optional, defaults below):
//   {"type": "Environment", "night": true,
//    "night_look": {"fog_density": 0.012, "sky_horizon": "#1b2440"}}
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

struct EnvironmentLook {
  Color sky_zenith;
  Color sky_horizon;
  Color ground;             // below the horizon
  Color fog_color;
  float fog_density = 0.0f; // 1/m; fog = 1 - exp(-(density * distance)^2)
  Color ambient_sky;        // light from above
  Color ambient_ground;     // bounce light from below
  float ambient_intensity = 1.0f;
  Color window_glow;        // light of lit windows (texture alpha), rgb
  float window_intensity = 0.0f;
  float lamps = 0.3f;       // scale of every mesh's own lamps
  float stars = 0.0f;       // 0..1
  float sun_size = 1.0f;    // size of the sun (or moon) disc in the sky

  static EnvironmentLook day();
  static EnvironmentLook night();
};

template <>
struct FieldCodec<EnvironmentLook> {
  static const char* typeName() { return "environment look"; }
  static bool read(FieldReader in, EnvironmentLook& v, LoadContext& ctx);
  static void write(const EnvironmentLook& v, FieldWriter out);
};

class Environment : public Behaviour {
 public:
  bool night = false;
  EnvironmentLook day_look = EnvironmentLook::day();
  EnvironmentLook night_look = EnvironmentLook::night();

  const EnvironmentLook& look() const { return night ? night_look : day_look; }
  // The active environment of the world, or null.
  static Environment* current(const World& world);

  ~Environment() override;
  void onEnable() override;
  void onDisable() override;
  uint32_t list_slot_ = UINT32_MAX;
};

}  // namespace engine

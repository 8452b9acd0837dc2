#pragma once
// Many small lights at the cost of a few: street lamps, lit signs, the
// windows of a shop. Every card is a glow sprite (drawn with the additive
// particles, one call for all); a card with a range is also a point light
// candidate, so the lamps nearest to the camera light the street for real
// (the renderer takes the eight best of these and the Light components).
// A city puts one LightCards per sector: a sector out of view or beyond the
// fog costs one sphere test.
//
// Scene data:
//   {"type": "LightCards", "max_distance": 300,
//    "cards": [{"position": [0, 5.6, 1], "color": "#ffd9a0", "size": 1.6, "range": 14}]}
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

struct LightCard {
  Vec3 position{0.0f};           // m, world space
  Color color{1.0f, 0.86f, 0.62f, 1.0f};
  float size = 1.5f;             // m across the glow
  float range = 0.0f;            // m lit around it when chosen as a light (0: glow only)
  float intensity = 1.0f;        // 1 = a street lamp
};

template <>
struct FieldCodec<LightCard> {
  static const char* typeName() { return "light card"; }
  static bool read(FieldReader in, LightCard& v, LoadContext& ctx);
  static void write(const LightCard& v, FieldWriter out);
};

class LightCards : public Behaviour {
 public:
  std::vector<LightCard> cards;
  float max_distance = 0.0f;     // m from the camera; 0: until the fog hides them
  float brightness = 1.0f;       // scales every card (0: all off, e.g. by day)

  // Bounding sphere of the cards (world), recomputed when `cards` changed
  // size or after touch().
  Vec4 sphere() const;
  void touch() { sphere_count_ = SIZE_MAX; }

  ~LightCards() override;
  void onEnable() override;
  void onDisable() override;
  uint32_t list_slot_ = UINT32_MAX;

 private:
  mutable size_t sphere_count_ = SIZE_MAX;
  mutable Vec4 sphere_{0.0f};
};

}  // namespace engine

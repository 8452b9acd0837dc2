/*
 * Reads and writes light cards as scene data and gives a group of cards one bounding sphere. The
 * sphere is cached against the number of cards, so code that moves or resizes a card in place must
 * call touch() before the next sphere().
 */
#include "engine/render/light_cards.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/render/component_list.h"

namespace engine {

ENGINE_REGISTER(LightCards) {
  t.field("cards", &LightCards::cards);
  t.field("max_distance", &LightCards::max_distance);
  t.field("brightness", &LightCards::brightness);
}

namespace {
constexpr const char* kCardKeys[] = {"position", "color", "size", "range", "intensity"};

}  // namespace

bool FieldCodec<LightCard>::read(FieldReader in, LightCard& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (!j.is_object()) return ctx.fail(std::string("expected a light card object, got ") + jsonTypeName(j));
  // Unknown keys are errors, so a misspelt name is reported along with the accepted ones instead
  // of being silently ignored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();  // not a structured binding: clang 14 lambdas cannot capture one
    if (std::none_of(std::begin(kCardKeys), std::end(kCardKeys), [&](const char* k) { return key == k; })) {
      std::string known;
      for (const char* k : kCardKeys) known += (known.empty() ? "" : ", ") + std::string(k);
      return ctx.fail("unknown light card key \"" + key + "\" (known keys: " + known + ")");
    }
  }
  // Filled as a local and copied out only after every check, so a failed read leaves v as it was.
  LightCard c;
  if (!readMember(in, "position", c.position, ctx) || !readMember(in, "color", c.color, ctx) ||
      !readMember(in, "size", c.size, ctx) || !readMember(in, "range", c.range, ctx) ||
      !readMember(in, "intensity", c.intensity, ctx))
    return false;
  if (c.size < 0 || c.range < 0 || c.intensity < 0) return ctx.fail("size, range and intensity must be >= 0");
  v = c;
  return true;
}

void FieldCodec<LightCard>::write(const LightCard& v, FieldWriter out) {
  FieldCodec<Vec3>::write(v.position, out.member("position"));
  FieldCodec<Color>::write(v.color, out.member("color"));
  out.member("size").number(v.size);
  out.member("range").number(v.range);
  out.member("intensity").number(v.intensity);
}

Vec4 LightCards::sphere() const {
  // touch() stores SIZE_MAX, a count no vector reaches, which forces the recomputation.
  if (sphere_count_ == cards.size()) return sphere_;
  sphere_count_ = cards.size();
  if (cards.empty()) return sphere_ = Vec4(object().position(), 0.0f);
  Vec3 lo(1e30f), hi(-1e30f);
  float reach = 0.0f;
  for (const LightCard& c : cards) {
    lo = glm::min(lo, c.position);
    hi = glm::max(hi, c.position);
    reach = std::max({reach, c.size * 0.5f, c.range});
  }
  const Vec3 center = (lo + hi) * 0.5f;
  // Half the box diagonal covers the card centres, and the largest reach covers glow and light
  // around them. Cards at x = 0 and x = 10 with size 1.6 and range 14 give centre x = 5 and radius
  // 5 + 14 = 19.
  return sphere_ = Vec4(center, glm::length(hi - lo) * 0.5f + reach);
}

LightCards::~LightCards() { ComponentList<LightCards>::remove(this, list_slot_); }
void LightCards::onEnable() { ComponentList<LightCards>::add(this, list_slot_); }
void LightCards::onDisable() { ComponentList<LightCards>::remove(this, list_slot_); }

}  // namespace engine

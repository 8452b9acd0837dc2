/*
 * Supplies the day and night look presets, reads and writes a look as JSON, and keeps a
 * process-wide list of enabled environments. Reading and writing walk the same field table, so
 * both know the same keys. Enabling puts an environment at the end of the list, disabling or
 * destroying it takes it out, and a lookup searches from the end for the world asked for.
 */
#include "engine/render/environment.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/registry.h"

namespace engine {

ENGINE_REGISTER(Environment) {
  t.field("night", &Environment::night);
  t.field("day_look", &Environment::day_look);
  t.field("night_look", &Environment::night_look);
}

EnvironmentLook EnvironmentLook::day() {
  EnvironmentLook l;
  l.sky_zenith = {0.30f, 0.52f, 0.86f};
  l.sky_horizon = {0.74f, 0.84f, 0.93f};
  l.ground = {0.42f, 0.44f, 0.42f};
  l.fog_color = {0.74f, 0.83f, 0.92f};
  l.fog_density = 0.0032f;
  l.ambient_sky = {0.62f, 0.74f, 0.95f};
  l.ambient_ground = {0.42f, 0.38f, 0.32f};
  l.ambient_intensity = 0.46f;
  l.window_glow = {1.0f, 0.85f, 0.55f};
  l.window_intensity = 0.0f;
  l.lamps = 0.35f;
  l.stars = 0.0f;
  l.sun_size = 1.0f;
  return l;
}

EnvironmentLook EnvironmentLook::night() {
  EnvironmentLook l;
  l.sky_zenith = {0.015f, 0.025f, 0.07f};
  l.sky_horizon = {0.09f, 0.11f, 0.21f};
  l.ground = {0.03f, 0.03f, 0.05f};
  l.fog_color = {0.08f, 0.10f, 0.19f};
  l.fog_density = 0.0055f;
  l.ambient_sky = {0.22f, 0.28f, 0.52f};
  l.ambient_ground = {0.10f, 0.08f, 0.10f};
  l.ambient_intensity = 0.35f;
  l.window_glow = {1.0f, 0.80f, 0.48f};
  l.window_intensity = 1.6f;
  l.lamps = 1.0f;
  l.stars = 1.0f;
  l.sun_size = 0.6f;
  return l;
}

namespace {

struct LookField {
  const char* name;
  Color EnvironmentLook::*color = nullptr;
  float EnvironmentLook::*number = nullptr;
};

// Each row sets exactly one of the two member pointers, and the codec picks colour or number by
// testing `color`. A look field without a row here is rejected on reading as an unknown key and is
// not written.
const LookField kLookFields[] = {
    {"sky_zenith", &EnvironmentLook::sky_zenith},
    {"sky_horizon", &EnvironmentLook::sky_horizon},
    {"ground", &EnvironmentLook::ground},
    {"fog_color", &EnvironmentLook::fog_color},
    {"fog_density", nullptr, &EnvironmentLook::fog_density},
    {"ambient_sky", &EnvironmentLook::ambient_sky},
    {"ambient_ground", &EnvironmentLook::ambient_ground},
    {"ambient_intensity", nullptr, &EnvironmentLook::ambient_intensity},
    {"window_glow", &EnvironmentLook::window_glow},
    {"window_intensity", nullptr, &EnvironmentLook::window_intensity},
    {"lamps", nullptr, &EnvironmentLook::lamps},
    {"stars", nullptr, &EnvironmentLook::stars},
    {"sun_size", nullptr, &EnvironmentLook::sun_size},
};

}  // namespace

// A failure part way through leaves the keys already read in `v`.
bool FieldCodec<EnvironmentLook>::read(FieldReader in, EnvironmentLook& v,
                                       LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (!j.is_object()) return ctx.fail(std::string("expected an object, got ") + jsonTypeName(j));
  // Keys given override the defaults already in `v`.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const LookField* f = nullptr;
    for (const LookField& lf : kLookFields)
      if (it.key() == lf.name) f = &lf;
    if (!f) {
      std::string known;
      for (const LookField& lf : kLookFields) known += (known.empty() ? "" : ", ") + std::string(lf.name);
      return ctx.fail("unknown key \"" + it.key() + "\" (expected: " + known + ")");
    }
    // The path grows for nested errors: inside "night_look", a bad fog_density is reported under
    // "night_look.fog_density". It is put back before the early return too.
    const std::string saved = ctx.field;
    ctx.field = saved + "." + it.key();
    const bool ok = f->color ? FieldCodec<Color>::read(*it, v.*(f->color), ctx)
                             : FieldCodec<float>::read(*it, v.*(f->number), ctx);
    ctx.field = saved;
    if (!ok) return false;
  }
  return true;
}

void FieldCodec<EnvironmentLook>::write(const EnvironmentLook& v, FieldWriter out) {
  out.json() = nlohmann::json::object();
  for (const LookField& f : kLookFields) {
    if (f.color) FieldCodec<Color>::write(v.*(f.color), out.member(f.name));
    else FieldCodec<float>::write(v.*(f.number), out.member(f.name));
  }
}

namespace {
// Built on first use, so static initialisation order does not matter. One list serves all worlds,
// hence the world test in current.
std::vector<Environment*>& environments() {
  static std::vector<Environment*> list;
  return list;
}
}  // namespace

Environment* Environment::current(const World& world) {
  auto& list = environments();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (&(*it)->world() == &world) return *it;
  return nullptr;
}

// Covers an environment destroyed while still enabled, which would leave a dangling pointer in the
// list. Erasing one that is not listed does nothing.
Environment::~Environment() { std::erase(environments(), this); }
void Environment::onEnable() {
  // Erasing first keeps one entry per environment; enabling again moves it to the end, where it
  // wins.
  std::erase(environments(), this);
  environments().push_back(this);
}
void Environment::onDisable() { std::erase(environments(), this); }

}  // namespace engine

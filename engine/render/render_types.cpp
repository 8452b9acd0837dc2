/*
 * Turns scene-data JSON into mesh, texture and material values and back, with names resolved
 * through the content library. Each read builds a fresh value, checks it and assigns the target
 * last, so a failed load leaves the caller's value as it was. The material codec hands its members
 * on to the codecs for colours and textures, and srgbToLinear converts colours for the lighting
 * code.
 */
#include "engine/render/render_types.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/render/content/library.h"

namespace engine {

MeshRef::MeshRef(std::string_view library_name)
    : name(library_name), mesh(ContentLibrary::instance().mesh(library_name)) {}

// An empty name means no texture and skips the library lookup; for other names a null image tells
// the codec that the lookup failed.
TextureRef::TextureRef(std::string_view library_name)
    : name(library_name),
      image(library_name.empty() ? nullptr : ContentLibrary::instance().texture(library_name)) {}

namespace {
// Joins names for error messages: "a" and "b" give "a, b", an empty list gives an empty string.
std::string nameList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}
}  // namespace

bool FieldCodec<MeshRef>::read(FieldReader in, MeshRef& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (j.is_null()) return v = MeshRef(), true;
  if (!j.is_string()) return ctx.fail(std::string("expected a mesh name, got ") + jsonTypeName(j));
  const std::string name = j.get<std::string>();
  MeshRef ref(name);
  // The constructor doesn't report an unknown name; the null mesh is the only sign of it, so it
  // must be tested before v is replaced.
  if (!ref.mesh)
    return ctx.fail("unknown mesh \"" + name + "\" (known meshes: " +
                    nameList(ContentLibrary::instance().meshNames()) + ")");
  v = std::move(ref);
  return true;
}

bool FieldCodec<TextureRef>::read(FieldReader in, TextureRef& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  // Null and "" both clear the reference, so the "" that write() gives for no texture reads back
  // as none.
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return v = TextureRef(), true;
  if (!j.is_string()) return ctx.fail(std::string("expected a texture name, got ") + jsonTypeName(j));
  const std::string name = j.get<std::string>();
  TextureRef ref(name);
  if (!ref.image)
    return ctx.fail("unknown texture \"" + name + "\" (known textures: " +
                    nameList(ContentLibrary::instance().textureNames()) + ")");
  v = std::move(ref);
  return true;
}

namespace {
// Must list the same keys as read() and write() below: a key missing here is rejected before its
// member is read.
constexpr const char* kMaterialKeys[] = {"color",       "texture", "texture_scale",
                                         "emissive",    "transparent", "lamps"};
}  // namespace

bool FieldCodec<Material>::read(FieldReader in, Material& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (!j.is_object())
    return ctx.fail(std::string("expected a material object, got ") + jsonTypeName(j));
  // Keys are checked before members are read, so a misspelt key such as "colour" fails the load
  // and isn't silently skipped.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();  // not a structured binding: clang 14 lambdas cannot capture one
    if (std::find_if(std::begin(kMaterialKeys), std::end(kMaterialKeys),
                     [&](const char* k) { return key == k; }) == std::end(kMaterialKeys)) {
      std::string known;
      for (const char* k : kMaterialKeys) known += (known.empty() ? "" : ", ") + std::string(k);
      return ctx.fail("unknown material key \"" + key + "\" (known keys: " + known + ")");
    }
  }
  // Starts from the defaults, not from v, so nothing of an earlier material carries over.
  Material m;
  if (!readMember(in, "color", m.color, ctx) || !readMember(in, "texture", m.texture, ctx) ||
      !readMember(in, "texture_scale", m.texture_scale, ctx) ||
      !readMember(in, "emissive", m.emissive, ctx) ||
      !readMember(in, "transparent", m.transparent, ctx) ||
      !readMember(in, "lamps", m.lamps, ctx))
    return false;
  v = std::move(m);
  return true;
}

// Writes all six keys, defaults included.
void FieldCodec<Material>::write(const Material& v, FieldWriter out) {
  FieldCodec<Color>::write(v.color, out.member("color"));
  FieldCodec<TextureRef>::write(v.texture, out.member("texture"));
  out.member("texture_scale").number(v.texture_scale);
  FieldCodec<Color>::write(v.emissive, out.member("emissive"));
  out.member("transparent").boolean(v.transparent);
  out.member("lamps").number(v.lamps);
}

// Works per channel and drops alpha; 0.5 becomes about 0.214, while 0 and 1 stay as they are.
Vec3 srgbToLinear(const Color& c) {
  auto f = [](float x) {
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
  };
  return {f(c.r), f(c.g), f(c.b)};
}

}  // namespace engine

#include "engine/render/render_types.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/render/content/library.h"

namespace engine {

MeshRef::MeshRef(std::string_view library_name)
    : name(library_name), mesh(ContentLibrary::instance().mesh(library_name)) {}

TextureRef::TextureRef(std::string_view library_name)
    : name(library_name),
      image(library_name.empty() ? nullptr : ContentLibrary::instance().texture(library_name)) {}

namespace {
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
  if (!ref.mesh)
    return ctx.fail("unknown mesh \"" + name + "\" (known meshes: " +
                    nameList(ContentLibrary::instance().meshNames()) + ")");
  v = std::move(ref);
  return true;
}

bool FieldCodec<TextureRef>::read(FieldReader in, TextureRef& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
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

Vec3 srgbToLinear(const Color& c) {
  auto f = [](float x) {
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
  };
  return {f(c.r), f(c.g), f(c.b)};
}

}  // namespace engine

#pragma once
// Value types of the renderer's scene data, with their scene-data codecs:
// meshes and textures by content-library name, and the small enums.
//
//   "mesh": "car_sports"       (MeshRef; unknown names are load errors)
//   "texture": "facade_office" (TextureRef; "" = none)
#include <string>
#include <string_view>

#include "engine/core/field_codec.h"
#include "engine/core/object.h"
#include "engine/render/mesh.h"

namespace engine {

struct MeshRef {
  std::string name;
  MeshPtr mesh;
  MeshRef() = default;
  MeshRef(std::string_view library_name);  // looks it up; null mesh when unknown
  MeshRef(MeshPtr m) : name(m ? m->name : std::string()), mesh(std::move(m)) {}
};

struct TextureRef {
  std::string name;
  ImagePtr image;
  TextureRef() = default;
  TextureRef(std::string_view library_name);
};

// How one submesh looks: what MeshRenderer's own fields say for a mesh of a
// single part (see mesh_renderer.h for the meaning of each field).
//   {"color": "#c8b89a", "texture": "facade_office", "texture_scale": 12,
//    "emissive": [0, 0, 0], "transparent": false, "lamps": 1}   every key optional
struct Material {
  Color color{1, 1, 1, 1};
  TextureRef texture;
  float texture_scale = 0.0f;  // m per texture repeat; 0 = mesh uv
  Color emissive{0, 0, 0, 1};
  bool transparent = false;
  float lamps = 1.0f;          // 0..4
};

// Enum <-> name tables for scene data ("clear": "sky").
template <class E>
struct EnumNames;  // specialised with `static constexpr std::pair<E, const char*> items[]`

template <class E>
struct EnumCodec {
  static bool read(FieldReader in, E& v, LoadContext& ctx) {
    if (!in.isString()) return ctx.fail(std::string("expected a name, got ") + in.kindName());
    const std::string& s = in.asString();
    std::string known;
    for (const auto& [value, name] : EnumNames<E>::items) {
      if (s == name) return v = value, true;
      known += known.empty() ? "" : ", ";
      known += name;
    }
    return ctx.fail("unknown value \"" + s + "\" (expected one of: " + known + ")");
  }
  static void write(E v, FieldWriter out) {
    for (const auto& [value, name] : EnumNames<E>::items)
      if (value == v) return out.string(name);
    out.null();
  }
};

template <>
struct FieldCodec<MeshRef> {
  static const char* typeName() { return "mesh"; }
  static bool read(FieldReader in, MeshRef& v, LoadContext& ctx);
  static void write(const MeshRef& v, FieldWriter out) { out.string(v.name); }
};

template <>
struct FieldCodec<TextureRef> {
  static const char* typeName() { return "texture"; }
  static bool read(FieldReader in, TextureRef& v, LoadContext& ctx);
  static void write(const TextureRef& v, FieldWriter out) { out.string(v.name); }
};

template <>
struct FieldCodec<Material> {
  static const char* typeName() { return "material"; }
  static bool read(FieldReader in, Material& v, LoadContext& ctx);
  static void write(const Material& v, FieldWriter out);
};

// sRGB-encoded colour (what scene data and pickers give) to linear light.
Vec3 srgbToLinear(const Color& c);

}  // namespace engine

#include "engine/core/field_codec.h"

#include <cstdio>

#include "engine/core/object.h"

namespace engine {

bool LoadContext::fail(std::string_view what) {
  if (error.empty()) {
    error = file.empty() ? std::string() : file + ": ";
    if (!object_path.empty()) error += "object '" + object_path + "'";
    if (!field.empty()) error += (object_path.empty() ? "" : ", ") + std::string("field '") + field + "'";
    if (!object_path.empty() || !field.empty()) error += ": ";
    error += what;
  }
  return false;
}

void LoadContext::referTo(std::string path, std::string expected, Assign assign) {
  pending_refs.push_back(
      PendingRef{std::move(path), std::move(expected), file, object_path, field, base, std::move(assign)});
}

const char* jsonTypeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

bool FieldCodec<Color>::read(const nlohmann::json& j, Color& v, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    unsigned r, g, b, a = 255;
    const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
                    (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
    if (!ok) return ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    v = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return ctx.fail("expected numbers 0..1 in the colour");
      c[i] = j[i].get<float>();
    }
    v = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  return ctx.fail(std::string("expected a colour [r, g, b(, a)] or \"#rrggbb\", got ") + jsonTypeName(j));
}

bool FieldCodec<TemplateRef>::read(const nlohmann::json& j, TemplateRef& v, LoadContext& ctx) {
  v = TemplateRef();
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(std::string("expected a template name or null, got ") + jsonTypeName(j));
  if (!ctx.find_template) return ctx.fail("templates cannot be named here");
  std::string err;
  auto data = ctx.find_template(j.get<std::string>(), err);
  if (!data) return ctx.fail(err);
  v = TemplateRef(std::move(data));
  return true;
}

nlohmann::json FieldCodec<TemplateRef>::write(const TemplateRef& v) {
  return v.empty() ? nlohmann::json(nullptr) : nlohmann::json(v.name());
}

nlohmann::json objectPathJson(const Object* o) {
  return o ? nlohmann::json(o->path()) : nlohmann::json(nullptr);
}

const std::string& TemplateRef::name() const {
  static const std::string kEmpty;
  return data_ ? data_->name : kEmpty;
}

}  // namespace engine

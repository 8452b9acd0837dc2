#pragma once
// Reading behaviour fields from scene data. FieldCodec<T> knows one C++ type:
// its name for error messages, how to read it from JSON (reporting what was
// expected) and how to write it back (scripts, the trace).
//
// JSON forms: bool, int, float: numbers; string; vectors [x, y(, z(, w))];
// Quat: Euler degrees [x, y, z]; Color: [r, g, b(, a)] in 0..1 or "#rrggbb(aa)";
// lists: arrays; object references: a path "Canvas/Panel/Slider" from the
// root of the file (in a template "" or "." is its root), or null;
// component references: the path of the object holding it; templates: a name.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/template.h"
// Component references resolve through Object::getComponent.
#include "engine/core/object.h"

namespace engine {

class Object;
class Behaviour;

class LoadContext {
 public:
  // Where we are, for error messages.
  std::string file;
  std::string object_path;
  std::string field;
  std::string error;  // first error, with file, object path and field

  bool fail(std::string_view what);  // records the error; always returns false
  bool failed() const { return !error.empty(); }

  // Object references are resolved once every object of the load exists.
  // `assign` gets the object (never null) and returns false when it does not
  // fit (for instance the component asked for is not on it).
  using Assign = std::function<bool(Object*)>;
  void referTo(std::string path, std::string expected, Assign assign);
  // Paths are resolved from this object (a template's root), or from the
  // scene's top-level objects when null. Set by the scene builder.
  Object* base = nullptr;

  // Templates by name: the scene's own section first, then template files.
  std::function<std::shared_ptr<const TemplateData>(std::string_view name, std::string& error)>
      find_template;

  struct PendingRef {
    std::string path, expected, file, object_path, field;
    Object* base = nullptr;
    Assign assign;
  };
  std::vector<PendingRef> pending_refs;
};

template <class T, class Enable = void>
struct FieldCodec;  // unsupported field type: specialise it

const char* jsonTypeName(const nlohmann::json& j);

template <>
struct FieldCodec<bool> {
  static const char* typeName() { return "bool"; }
  static bool read(const nlohmann::json& j, bool& v, LoadContext& ctx) {
    if (j.is_boolean()) return v = j.get<bool>(), true;
    if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1))
      return v = j.get<int64_t>() == 1, true;
    return ctx.fail(std::string("expected a bool, got ") + jsonTypeName(j));
  }
  static nlohmann::json write(bool v) { return v; }
};

template <>
struct FieldCodec<int> {
  static const char* typeName() { return "int"; }
  static bool read(const nlohmann::json& j, int& v, LoadContext& ctx) {
    if (j.is_number_integer()) {
      const int64_t x = j.get<int64_t>();
      if (x < INT32_MIN || x > INT32_MAX) return ctx.fail("integer out of range");
      return v = int(x), true;
    }
    if (j.is_number_float() && j.get<double>() == double(int64_t(j.get<double>())))
      return v = int(j.get<double>()), true;
    return ctx.fail(std::string("expected an int, got ") + jsonTypeName(j));
  }
  static nlohmann::json write(int v) { return v; }
};

template <>
struct FieldCodec<float> {
  static const char* typeName() { return "float"; }
  static bool read(const nlohmann::json& j, float& v, LoadContext& ctx) {
    if (j.is_number()) return v = j.get<float>(), true;
    return ctx.fail(std::string("expected a number, got ") + jsonTypeName(j));
  }
  static nlohmann::json write(float v) { return v; }
};

template <>
struct FieldCodec<double> {
  static const char* typeName() { return "double"; }
  static bool read(const nlohmann::json& j, double& v, LoadContext& ctx) {
    if (j.is_number()) return v = j.get<double>(), true;
    return ctx.fail(std::string("expected a number, got ") + jsonTypeName(j));
  }
  static nlohmann::json write(double v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static const char* typeName() { return "string"; }
  static bool read(const nlohmann::json& j, std::string& v, LoadContext& ctx) {
    if (j.is_string()) return v = j.get<std::string>(), true;
    return ctx.fail(std::string("expected a string, got ") + jsonTypeName(j));
  }
  static nlohmann::json write(const std::string& v) { return v; }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static const char* typeName() { return N == 2 ? "vector2" : N == 3 ? "vector3" : "vector4"; }
  static bool read(const nlohmann::json& j, V& v, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N)
      return ctx.fail(std::string("expected an array of ") + std::to_string(N) + " numbers");
    for (glm::length_t i = 0; i < N; ++i) {
      if (!j[i].is_number()) return ctx.fail("expected numbers in the vector");
      v[i] = j[i].get<float>();
    }
    return true;
  }
  static nlohmann::json write(const V& v) {
    nlohmann::json a = nlohmann::json::array();
    for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};

template <>
struct FieldCodec<Quat> {
  static const char* typeName() { return "rotation"; }
  static bool read(const nlohmann::json& j, Quat& v, LoadContext& ctx) {
    Vec3 e;
    if (!FieldCodec<Vec3>::read(j, e, ctx)) return false;
    v = eulerDegrees(e);
    return true;
  }
  static nlohmann::json write(const Quat& v) { return FieldCodec<Vec3>::write(toEulerDegrees(v)); }
};

template <>
struct FieldCodec<Color> {
  static const char* typeName() { return "colour"; }
  static bool read(const nlohmann::json& j, Color& v, LoadContext& ctx);
  static nlohmann::json write(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string& nameStorage() {
    static std::string n = std::string("list of ") + FieldCodec<E>::typeName();
    return n;
  }
  static const char* typeName() { return nameStorage().c_str(); }
  static bool read(const nlohmann::json& j, std::vector<E>& v, LoadContext& ctx) {
    if (!j.is_array()) return ctx.fail(std::string("expected a list, got ") + jsonTypeName(j));
    v.clear();
    v.resize(j.size());  // addresses stay fixed for deferred references
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string saved = ctx.field;
      ctx.field = saved + "[" + std::to_string(i) + "]";
      const bool ok = FieldCodec<E>::read(j[i], v[i], ctx);
      ctx.field = saved;
      if (!ok) return false;
    }
    return true;
  }
  static nlohmann::json write(const std::vector<E>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(FieldCodec<E>::write(e));
    return a;
  }
};

template <>
struct FieldCodec<TemplateRef> {
  static const char* typeName() { return "template"; }
  static bool read(const nlohmann::json& j, TemplateRef& v, LoadContext& ctx);
  static nlohmann::json write(const TemplateRef& v);
};

// Object path of a live object, or null, for writing references back.
nlohmann::json objectPathJson(const Object* o);

template <class T>
struct FieldCodec<Handle<T>> {
  static const char* typeName() {
    return std::is_same_v<T, Object> ? "object reference" : "component reference";
  }
  static bool read(const nlohmann::json& j, Handle<T>& v, LoadContext& ctx) {
    v.reset();
    if (j.is_null()) return true;
    if (!j.is_string())
      return ctx.fail(std::string("expected an object path or null, got ") + jsonTypeName(j));
    Handle<T>* target = &v;
    ctx.referTo(j.get<std::string>(), typeName(), [target](Object* o) -> bool {
      if constexpr (std::is_same_v<T, Object>) {
        *target = Handle<T>(o);
        return true;
      } else {
        T* c = o->template getComponent<T>();
        if (!c) return false;
        *target = Handle<T>(c);
        return true;
      }
    });
    return true;
  }
  static nlohmann::json write(const Handle<T>& v) {
    T* t = v.get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, Object>) {
      return objectPathJson(t);
    } else {
      return objectPathJson(t->gameObject());
    }
  }
};

}  // namespace engine

#pragma once
// Reading behaviour fields from scene data. FieldCodec<T> knows one C++ type:
// its name for error messages, how to read it from scene data (reporting what
// was expected) and how to write it back (scripts, the trace):
//
//   template <> struct FieldCodec<Gear> {
//     static const char* typeName();
//     static bool read(FieldReader in, Gear& v, LoadContext& ctx);  // false after ctx.fail()
//     static void write(const Gear& v, FieldWriter out);
//   };
//
// Codecs see scene data through FieldReader and FieldWriter, small views that
// keep the JSON library out of this header (and so out of every behaviour);
// a codec's .cpp file may include <nlohmann/json.hpp> and use json() instead.
//
// Scene-data forms: bool, int, float: numbers; string; vectors [x, y(, z(, w))];
// Quat: Euler degrees [x, y, z]; Color: [r, g, b(, a)] in 0..1 or "#rrggbb(aa)";
// lists: arrays; object references: a path "Canvas/Panel/Slider" from the
// root of the file (in a template "" or "." is its root), or null;
// component references: the path of the object holding it; templates: a name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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

// A read-only view of one scene-data value (a JSON value underneath). The
// value must outlive the view. The as*() calls need a value of that kind.
class FieldReader {
 public:
  // Implicit, so a codec's .cpp can hand its JSON values straight on.
  FieldReader(const nlohmann::json& value) : value_(&value) {}  // NOLINT(google-explicit-constructor)

  bool isNull() const;
  bool isBool() const;
  bool isInteger() const;  // a whole-number literal: 3, not 3.0
  bool isNumber() const;   // an integer or a floating-point number
  bool isString() const;
  bool isList() const;
  bool isObject() const;

  bool asBool() const;
  int64_t asInteger() const;
  double asNumber() const;
  const std::string& asString() const;

  size_t size() const;                     // elements of a list, members of an object
  // An element of a list, a member of an object; null when there is none.
  FieldReader operator[](size_t i) const;
  FieldReader operator[](std::string_view key) const;
  bool has(std::string_view key) const;    // an object with that member

  // "a string", "a list", "null"... for error messages.
  const char* kindName() const;
  const nlohmann::json& json() const { return *value_; }

 private:
  const nlohmann::json* value_;
};

// Writes one scene-data value (into a JSON value underneath).
class FieldWriter {
 public:
  explicit FieldWriter(nlohmann::json& out) : out_(&out) {}

  void null();
  void boolean(bool v);
  void integer(int64_t v);
  void number(double v);
  void string(std::string_view v);
  void list();  // an empty list, to append to
  // Appends an element to the list (the value becomes a list if it is not
  // one) and returns a writer for it, valid until the next append.
  FieldWriter append();
  // A member of an object (the value becomes an object if it is not one).
  FieldWriter member(std::string_view key);

  nlohmann::json& json() const { return *out_; }

 private:
  nlohmann::json* out_;
};

template <class T, class Enable = void>
struct FieldCodec;  // unsupported field type: specialise it

// A number that fits a float (finite, within float range), else ctx.fail().
// Every float of scene data goes through here: no NaN or infinity from data
// reaches a transform, a speed or a physics body.
bool readFiniteFloat(FieldReader in, float& v, LoadContext& ctx);

// Kind of a scene-data value for messages ("a string"); same as kindName().
const char* jsonTypeName(FieldReader value);

template <>
struct FieldCodec<bool> {
  static const char* typeName() { return "bool"; }
  static bool read(FieldReader in, bool& v, LoadContext& ctx);  // true, false, 1 or 0
  static void write(bool v, FieldWriter out) { out.boolean(v); }
};

template <>
struct FieldCodec<int> {
  static const char* typeName() { return "int"; }
  static bool read(FieldReader in, int& v, LoadContext& ctx);  // whole numbers in range
  static void write(int v, FieldWriter out) { out.integer(v); }
};

template <>
struct FieldCodec<float> {
  static const char* typeName() { return "float"; }
  static bool read(FieldReader in, float& v, LoadContext& ctx);
  static void write(float v, FieldWriter out) { out.number(v); }
};

template <>
struct FieldCodec<double> {
  static const char* typeName() { return "double"; }
  static bool read(FieldReader in, double& v, LoadContext& ctx);
  static void write(double v, FieldWriter out) { out.number(v); }
};

template <>
struct FieldCodec<std::string> {
  static const char* typeName() { return "string"; }
  static bool read(FieldReader in, std::string& v, LoadContext& ctx);
  static void write(const std::string& v, FieldWriter out) { out.string(v); }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static const char* typeName() { return N == 2 ? "vector2" : N == 3 ? "vector3" : "vector4"; }
  static bool read(FieldReader in, V& v, LoadContext& ctx) {
    if (!in.isList() || in.size() != N)
      return ctx.fail(std::string("expected an array of ") + std::to_string(N) + " numbers");
    for (glm::length_t i = 0; i < N; ++i) {
      const FieldReader e = in[size_t(i)];
      if (!e.isNumber()) return ctx.fail("expected numbers in the vector");
      if (!readFiniteFloat(e, v[i], ctx)) return false;
    }
    return true;
  }
  static void write(const V& v, FieldWriter out) {
    out.list();
    for (glm::length_t i = 0; i < N; ++i) out.append().number(v[i]);
  }
};

template <>
struct FieldCodec<Quat> {
  static const char* typeName() { return "rotation"; }
  static bool read(FieldReader in, Quat& v, LoadContext& ctx);
  static void write(const Quat& v, FieldWriter out);
};

template <>
struct FieldCodec<Color> {
  static const char* typeName() { return "colour"; }
  static bool read(FieldReader in, Color& v, LoadContext& ctx);
  static void write(const Color& v, FieldWriter out);
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string& nameStorage() {
    static std::string n = std::string("list of ") + FieldCodec<E>::typeName();
    return n;
  }
  static const char* typeName() { return nameStorage().c_str(); }
  static bool read(FieldReader in, std::vector<E>& v, LoadContext& ctx) {
    if (!in.isList()) return ctx.fail(std::string("expected a list, got ") + in.kindName());
    v.clear();
    v.resize(in.size());  // addresses stay fixed for deferred references
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string saved = ctx.field;
      ctx.field = saved + "[" + std::to_string(i) + "]";
      const bool ok = FieldCodec<E>::read(in[i], v[i], ctx);
      ctx.field = saved;
      if (!ok) return false;
    }
    return true;
  }
  static void write(const std::vector<E>& v, FieldWriter out) {
    out.list();
    for (const auto& e : v) FieldCodec<E>::write(e, out.append());
  }
};

template <>
struct FieldCodec<TemplateRef> {
  static const char* typeName() { return "template"; }
  static bool read(FieldReader in, TemplateRef& v, LoadContext& ctx);
  static void write(const TemplateRef& v, FieldWriter out);
};

// Object path of a live object, or null, for writing references back.
void writeObjectPath(const Object* o, FieldWriter out);

template <class T>
struct FieldCodec<Handle<T>> {
  static const char* typeName() {
    return std::is_same_v<T, Object> ? "object reference" : "component reference";
  }
  static bool read(FieldReader in, Handle<T>& v, LoadContext& ctx) {
    v.reset();
    if (in.isNull()) return true;
    if (!in.isString())
      return ctx.fail(std::string("expected an object path or null, got ") + in.kindName());
    Handle<T>* target = &v;
    ctx.referTo(in.asString(), typeName(), [target](Object* o) -> bool {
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
  static void write(const Handle<T>& v, FieldWriter out) {
    T* t = v.get();
    if constexpr (std::is_same_v<T, Object>) {
      writeObjectPath(t, out);
    } else {
      writeObjectPath(t ? t->gameObject() : nullptr, out);
    }
  }
};

// Reads member `key` of an object into `field` when the object has it (an
// absent member keeps the field as it is); errors name "<field>.<key>".
template <class F>
bool readMember(FieldReader object, std::string_view key, F& field, LoadContext& ctx) {
  if (!object.has(key)) return true;
  const std::string saved = ctx.field;
  ctx.field = saved + "." + std::string(key);
  const bool ok = FieldCodec<F>::read(object[key], field, ctx);
  ctx.field = saved;
  return ok;
}

}  // namespace engine

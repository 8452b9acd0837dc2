#pragma once
// The component registry: behaviour types by name, their scene-data fields and
// their methods callable by name (named messages, button handlers, delayed
// calls). Register next to the class, once:
//
//   ENGINE_REGISTER(MainMenu) {
//     t.field("settings", &MainMenu::settings);
//     t.method("Button_Play", &MainMenu::Button_Play);
//   }
//
// Shared state (class-level fields) is declared and registered inside its
// class with ENGINE_SHARED (engine/core/shared_field.h).
//
// Field types are read from scene data by FieldCodec<T>; engine modules
// specialise it for their own types (audio clips, meshes...). This header
// keeps the JSON library out: the json-valued helpers below are for .cpp
// files that include <nlohmann/json.hpp> themselves (scripts, the trace).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/field_codec.h"
#include "engine/core/message.h"
#include "engine/core/shared_field.h"

namespace engine {

struct FieldInfo {
  std::string name;
  std::string type_name;
  // Reads the value into the behaviour; false with ctx.error set on bad data.
  std::function<bool(Behaviour&, FieldReader, LoadContext&)> read;
  std::function<void(const Behaviour&, FieldWriter)> write_to;
  // The field's value as scene data.
  nlohmann::json write(const Behaviour& b) const;
};

struct MethodInfo {
  std::string name;
  // Calls the method; the argument is converted to the parameter type.
  std::function<void(Behaviour&, const MessageArg&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  uint8_t phases = 0;
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::map<std::string, MethodInfo, std::less<>> methods;

  const FieldInfo* field(std::string_view name) const;
  const MethodInfo* method(std::string_view name) const;
};

class Registry {
 public:
  static Registry& instance();

  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  ComponentType& add(std::string name, std::type_index type);
  const std::map<std::string, ComponentType, std::less<>>& types() const { return types_; }

  // Shared fields by "Class.field" name. A name taken already is refused
  // with an error line on the log (false).
  bool addStatic(StaticField field);
  const StaticField* findStatic(std::string_view name) const;
  const std::map<std::string, StaticField, std::less<>>& statics() const { return statics_; }
  // Puts every shared field back to its registered default.
  void resetShared() const;

  // Calls `method` on `b` if its type has it. False when it does not.
  static bool invoke(Behaviour& b, std::string_view method, const MessageArg& arg = {});

 private:
  std::map<std::string, ComponentType, std::less<>> types_;
  std::unordered_map<std::type_index, ComponentType*> by_type_;
  std::map<std::string, StaticField, std::less<>> statics_;
};

namespace detail {
template <class P>
P convertArg(const MessageArg& arg);
template <> bool convertArg<bool>(const MessageArg&);
template <> int convertArg<int>(const MessageArg&);
template <> float convertArg<float>(const MessageArg&);
template <> std::string convertArg<std::string>(const MessageArg&);
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class F>
  TypeBuilder& field(std::string name, F T::*member) {
    FieldInfo info;
    info.name = name;
    info.type_name = FieldCodec<F>::typeName();
    info.read = [member](Behaviour& b, FieldReader in, LoadContext& ctx) {
      return FieldCodec<F>::read(in, static_cast<T&>(b).*member, ctx);
    };
    info.write_to = [member](const Behaviour& b, FieldWriter out) {
      FieldCodec<F>::write(static_cast<const T&>(b).*member, out);
    };
    type_.fields.push_back(std::move(info));
    return *this;
  }

  TypeBuilder& method(std::string name, void (T::*fn)()) {
    type_.methods[name] = MethodInfo{name, [fn](Behaviour& b, const MessageArg&) {
                                       (static_cast<T&>(b).*fn)();
                                     }};
    return *this;
  }
  template <class P>
  TypeBuilder& method(std::string name, void (T::*fn)(P)) {
    using Arg = std::decay_t<P>;
    type_.methods[name] = MethodInfo{name, [fn](Behaviour& b, const MessageArg& a) {
                                       (static_cast<T&>(b).*fn)(detail::convertArg<Arg>(a));
                                     }};
    return *this;
  }

 private:
  ComponentType& type_;
};

template <class T>
struct Registrar {
  Registrar(const char* name, void (*describe)(TypeBuilder<T>&)) {
    ComponentType& type = Registry::instance().add(name, std::type_index(typeid(T)));
    type.phases = detail::phaseMask<T>();
    type.create = [] { return std::unique_ptr<Behaviour>(new T()); };
    TypeBuilder<T> builder(type);
    describe(builder);
  }
};

}  // namespace engine

#define ENGINE_REGISTER_AS(Type, Name, Id)                                                 \
  static void engineDescribe_##Id(::engine::TypeBuilder<Type>& t);                          \
  [[maybe_unused]] static const ::engine::Registrar<Type> engineRegistrar_##Id(            \
      Name, &engineDescribe_##Id);                                                          \
  static void engineDescribe_##Id([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

#define ENGINE_REGISTER(Type) ENGINE_REGISTER_AS(Type, #Type, Type)

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
// Registers a shared field declared elsewhere; its default is the value it
// holds at registration (process start). Prefer ENGINE_SHARED in the class.
#define ENGINE_REGISTER_STATIC(Name, Var)                                                 \
  [[maybe_unused]] static const ::engine::SharedFieldRegistrar<std::remove_reference_t<decltype(Var)>> \
      ENGINE_CONCAT(engineStatic_, __LINE__)(Name, &(Var), Var)

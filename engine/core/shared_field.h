#pragma once
// Shared state: process-wide fields of a behaviour class, each declared once,
// inside its class, with its default:
//
//   class Controller : public engine::Behaviour {
//    public:
//     ENGINE_SHARED(Controller, int, time_selected, 1);  // chosen city: 1 day, 2 night
//
// declares `static inline int time_selected{1};` and registers it as
// "Controller.time_selected" with that default, so scripts set and check it by
// name (`set Controller.time_selected 2`), the trace can watch it, and
// Registry::resetShared() puts every registered field back to its default.
// The value type needs a FieldCodec; give a type with a comma in it an alias.
// A name registered twice is reported on the log and the first one is kept.
#include <functional>
#include <string>
#include <utility>

#include "engine/core/field_codec.h"

namespace engine {

struct StaticField {
  std::string name;  // "Controller.time_selected"
  std::string type_name;
  std::function<void(FieldWriter)> write_to;
  // False, with the field unchanged, when the value does not fit its type.
  // Object references cannot be set by name (there is no scene to resolve
  // the path in); only null is accepted for them.
  std::function<bool(FieldReader)> read;
  std::function<void()> reset;  // back to the registered default

  // The value as scene data (for .cpp files with <nlohmann/json.hpp>).
  nlohmann::json get() const;
  bool set(FieldReader value) const { return read(value); }
};

// Adds the field to Registry::instance(); false (and an error line on the
// log) when the name is taken.
bool registerSharedField(StaticField field);

template <class F>
struct SharedFieldRegistrar {
  SharedFieldRegistrar(const char* name, F* field, F default_value) {
    registerSharedField(StaticField{
        name, FieldCodec<F>::typeName(), [field](FieldWriter out) { FieldCodec<F>::write(*field, out); },
        [field](FieldReader in) {
          F value = *field;
          LoadContext ctx;
          if (!FieldCodec<F>::read(in, value, ctx) || !ctx.pending_refs.empty()) return false;
          *field = std::move(value);
          return true;
        },
        [field, value = std::move(default_value)] { *field = value; }});
  }
};

}  // namespace engine

#define ENGINE_SHARED(Class, Type, name, ...)                                            \
  static inline Type name{__VA_ARGS__};                                                  \
  [[maybe_unused]] static inline const ::engine::SharedFieldRegistrar<Type> name##_shared_{ \
      #Class "." #name, &name, Type{__VA_ARGS__}}

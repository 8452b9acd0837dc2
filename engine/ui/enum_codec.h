#pragma once
// Scene-data names of the interface's enumerations ("horizontal", "upper_left").
// A header of a component with an enum field specialises engine::FieldCodec
// for it with these helpers, so a bad name is reported with the accepted ones.
#include <array>
#include <string>
#include <string_view>
#include <utility>

// object.h before field_codec.h: its reference codec calls into Object.
#include "engine/core/object.h"
#include "engine/core/field_codec.h"

namespace engine::ui {

template <class E>
struct EnumName {
  E value;
  const char* name;
};

template <class E, size_t N>
bool readEnum(FieldReader in, E& v, LoadContext& ctx, const std::array<EnumName<E>, N>& names) {
  std::string accepted;
  for (const auto& n : names) accepted += std::string(accepted.empty() ? "" : ", ") + n.name;
  if (!in.isString())
    return ctx.fail(std::string("expected one of ") + accepted + ", got " + in.kindName());
  const std::string& s = in.asString();
  for (const auto& n : names)
    if (s == n.name) return v = n.value, true;
  return ctx.fail("unknown value \"" + s + "\", expected one of " + accepted);
}

template <class E, size_t N>
const char* enumName(E v, const std::array<EnumName<E>, N>& names) {
  for (const auto& n : names)
    if (n.value == v) return n.name;
  return "";
}

}  // namespace engine::ui

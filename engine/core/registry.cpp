/*
 * Holds the process-wide tables of component types and shared fields, and calls methods on
 * behaviours by name. Registration fills the tables; lookups then return pointers into them, or
 * null for an unknown name. invoke finds the behaviour's type, then the method, whose wrapper uses
 * the convertArg specialisations to turn the message argument into the parameter type.
 */
#include "engine/core/registry.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {

nlohmann::json FieldInfo::write(const Behaviour& b) const {
  nlohmann::json j;
  write_to(b, FieldWriter(j));
  return j;
}

nlohmann::json StaticField::get() const {
  nlohmann::json j;
  write_to(FieldWriter(j));
  return j;
}

const FieldInfo* ComponentType::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* ComponentType::method(std::string_view n) const {
  auto it = methods.find(n);
  return it == methods.end() ? nullptr : &it->second;
}

Registry& Registry::instance() {
  // Built on first use, so registrars that run during static initialisation find it ready whatever
  // order their source files start in.
  static Registry r;
  return r;
}

const ComponentType* Registry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

const ComponentType* Registry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

ComponentType& Registry::add(std::string name, std::type_index type) {
  // A repeated name reuses the existing entry: the error is logged, the old fields and methods are
  // cleared, and the later registration fills it again. Map nodes do not move, so the pointer kept
  // in by_type_ stays good as more types are added.
  auto [it, inserted] = types_.try_emplace(name);
  if (!inserted) Log::error("Component type '" + name + "' registered twice");
  it->second.name = name;
  it->second.type = type;
  it->second.fields.clear();
  it->second.methods.clear();
  by_type_[type] = &it->second;
  return it->second;
}

bool Registry::addStatic(StaticField field) {
  // Copied first, because the field that owns the name is moved into the map while the name serves
  // as key and, on refusal, as log text.
  std::string name = field.name;
  if (!statics_.try_emplace(name, std::move(field)).second) {
    Log::error("Shared field '" + name + "' registered twice (the first one is kept)");
    return false;
  }
  return true;
}

void Registry::resetShared() const {
  for (const auto& [name, f] : statics_) f.reset();
}

bool registerSharedField(StaticField field) { return Registry::instance().addStatic(std::move(field)); }

const StaticField* Registry::findStatic(std::string_view name) const {
  auto it = statics_.find(name);
  return it == statics_.end() ? nullptr : &it->second;
}

bool Registry::invoke(Behaviour& b, std::string_view method, const MessageArg& arg) {
  // A behaviour without a recorded type is looked up by its dynamic C++ type instead.
  const ComponentType* type = b.type_ ? b.type_ : instance().find(std::type_index(typeid(b)));
  if (!type) return false;
  const MethodInfo* m = type->method(method);
  if (!m) return false;
  m->call(b, arg);
  return true;
}

namespace detail {

template <>
bool convertArg<bool>(const MessageArg& a) {
  if (auto* v = std::get_if<bool>(&a.value)) return *v;
  if (auto* v = std::get_if<int>(&a.value)) return *v != 0;
  if (auto* v = std::get_if<float>(&a.value)) return *v != 0.0f;
  return false;
}

template <>
int convertArg<int>(const MessageArg& a) {
  if (auto* v = std::get_if<int>(&a.value)) return *v;
  if (auto* v = std::get_if<bool>(&a.value)) return *v ? 1 : 0;
  if (auto* v = std::get_if<float>(&a.value)) {
    // Converting a float int cannot hold is undefined: NaN is 0, the rest clamps.
    if (std::isnan(*v)) return 0;
    if (*v <= float(INT32_MIN)) return INT32_MIN;
    // float(INT32_MAX) rounds up to 2147483648, so the test must include equality. The next float
    // below is 2147483520, which int can hold.
    if (*v >= float(INT32_MAX)) return INT32_MAX;
    return int(*v);
  }
  return 0;
}

template <>
float convertArg<float>(const MessageArg& a) {
  if (auto* v = std::get_if<float>(&a.value)) return *v;
  if (auto* v = std::get_if<int>(&a.value)) return float(*v);
  if (auto* v = std::get_if<bool>(&a.value)) return *v ? 1.0f : 0.0f;
  return 0.0f;
}

template <>
std::string convertArg<std::string>(const MessageArg& a) {
  if (auto* v = std::get_if<std::string>(&a.value)) return *v;
  if (auto* v = std::get_if<int>(&a.value)) return std::to_string(*v);
  // Gives six decimals: 0.5 becomes "0.500000".
  if (auto* v = std::get_if<float>(&a.value)) return std::to_string(*v);
  if (auto* v = std::get_if<bool>(&a.value)) return *v ? "true" : "false";
  return {};
}

}  // namespace detail
}  // namespace engine

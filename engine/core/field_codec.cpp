/*
 * Converts between JSON values and typed fields, and words the errors for values it refuses. A
 * codec's read checks the kind and range of the value through a FieldReader, then either sets the
 * field and returns true or returns ctx.fail(...), which records the message and returns false.
 * Readers and writers only point into a JSON document, so that document must outlive them.
 * References to other objects are not resolved here but queued in the LoadContext.
 */
#include "engine/core/field_codec.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/scene_data.h"

namespace engine {

bool LoadContext::fail(std::string_view what) {
  // The first failure wins: later ones still return false but leave its message alone. With file
  // "a.json", object path "Door", field "width" and the text "missing", the result is "a.json:
  // object 'Door', field 'width': missing"; empty parts are left out with their separators.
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
  // The current file, object path, field and base are stored with the entry because the context
  // moves on: readField, for one, puts `field` back after each member.
  pending_refs.push_back(
      PendingRef{std::move(path), std::move(expected), file, object_path, field, base, std::move(assign)});
}

// --- FieldReader / FieldWriter ---------------------------------------------

bool FieldReader::isNull() const { return value_->is_null(); }
bool FieldReader::isBool() const { return value_->is_boolean(); }
bool FieldReader::isInteger() const { return value_->is_number_integer(); }
bool FieldReader::isNumber() const { return value_->is_number(); }
bool FieldReader::isString() const { return value_->is_string(); }
bool FieldReader::isList() const { return value_->is_array(); }
bool FieldReader::isObject() const { return value_->is_object(); }
bool FieldReader::asBool() const { return value_->get<bool>(); }
int64_t FieldReader::asInteger() const {
  // An unsigned literal past int64 (18446744073709551615) would wrap to a
  // negative number; it saturates instead, so range checks refuse it.
  if (value_->is_number_unsigned() && value_->get<uint64_t>() > uint64_t(INT64_MAX)) return INT64_MAX;
  return value_->get<int64_t>();
}
double FieldReader::asNumber() const { return value_->get<double>(); }
// Refers into the document without copying. Check isString() first, since get_ref throws on any
// other kind.
const std::string& FieldReader::asString() const { return value_->get_ref<const std::string&>(); }
// The library gives 1 for a string or number and 0 for null, so a size means a list length only
// after isList().
size_t FieldReader::size() const { return value_->size(); }
namespace {
// What an absent element or member reads as.
const nlohmann::json& missing() {
  // Static because readers keep a pointer to their value; every failed lookup shares this one
  // null, so lookups can be chained through absent members.
  static const nlohmann::json null_value;
  return null_value;
}
}  // namespace

FieldReader FieldReader::operator[](size_t i) const {
  return value_->is_array() && i < value_->size() ? FieldReader((*value_)[i]) : FieldReader(missing());
}
bool FieldReader::has(std::string_view key) const {
  // True also for a member that is present but null, which operator[] alone cannot tell from an
  // absent one.
  return value_->is_object() && value_->find(key) != value_->end();
}
FieldReader FieldReader::operator[](std::string_view key) const {
  if (!value_->is_object()) return FieldReader(missing());
  const auto it = value_->find(key);
  return it == value_->end() ? FieldReader(missing()) : FieldReader(*it);
}

const char* FieldReader::kindName() const {
  switch (value_->type()) {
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

const char* jsonTypeName(FieldReader value) { return value.kindName(); }

void FieldWriter::null() { *out_ = nullptr; }
void FieldWriter::boolean(bool v) { *out_ = v; }
void FieldWriter::integer(int64_t v) { *out_ = v; }
void FieldWriter::number(double v) { *out_ = v; }
void FieldWriter::string(std::string_view v) { *out_ = std::string(v); }
void FieldWriter::list() { *out_ = nlohmann::json::array(); }
FieldWriter FieldWriter::append() {
  if (!out_->is_array()) *out_ = nlohmann::json::array();
  // Growing the array may move its elements, so finish with the writer of one element before
  // appending the next.
  out_->push_back(nullptr);
  return FieldWriter(out_->back());
}
FieldWriter FieldWriter::member(std::string_view key) {
  // Any other kind of value is replaced by an empty object, losing what it held; in an existing
  // object the other members stay, and a new key starts as null.
  if (!out_->is_object()) *out_ = nlohmann::json::object();
  return FieldWriter((*out_)[std::string(key)]);
}

// --- the core types ------------------------------------------------------------

bool FieldCodec<bool>::read(FieldReader in, bool& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (j.is_boolean()) return v = j.get<bool>(), true;
  // The integers 0 and 1 count as bools; 2 is refused, and so is 1.0, which the parser stores as a
  // float.
  if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1))
    return v = j.get<int64_t>() == 1, true;
  return ctx.fail(std::string("expected a bool, got ") + jsonTypeName(j));
}

bool FieldCodec<int>::read(FieldReader in, int& v, LoadContext& ctx) {
  if (in.isInteger()) {
    const int64_t x = in.asInteger();
    if (x < INT32_MIN || x > INT32_MAX) return ctx.fail("integer out of range");
    return v = int(x), true;
  }
  if (in.isNumber()) {
    // Range first: converting a double that int cannot hold is undefined.
    const double x = in.asNumber();
    if (!std::isfinite(x) || x < double(INT32_MIN) || x > double(INT32_MAX))
      return ctx.fail("integer out of range");
    // Whole numbers in float notation are accepted: 1e3 is parsed as a float and gives 1000, while
    // 3.5 is refused.
    if (x != std::floor(x)) return ctx.fail("expected an int, got a number with a fraction");
    return v = int(x), true;
  }
  return ctx.fail(std::string("expected an int, got ") + in.kindName());
}

bool readFiniteFloat(FieldReader in, float& v, LoadContext& ctx) {
  if (!in.isNumber()) return ctx.fail(std::string("expected a number, got ") + in.kindName());
  const double x = in.asNumber();
  if (!std::isfinite(x)) return ctx.fail("expected a finite number");
  // A finite double can still be too large for a float, such as 1e39 against a maximum of about
  // 3.4e38.
  if (std::fabs(x) > double(FLT_MAX)) return ctx.fail("number out of float range");
  v = float(x);
  return true;
}

bool FieldCodec<float>::read(FieldReader in, float& v, LoadContext& ctx) {
  return readFiniteFloat(in, v, ctx);
}

bool FieldCodec<double>::read(FieldReader in, double& v, LoadContext& ctx) {
  if (!in.isNumber()) return ctx.fail(std::string("expected a number, got ") + in.kindName());
  const double x = in.asNumber();
  if (!std::isfinite(x)) return ctx.fail("expected a finite number");
  v = x;
  return true;
}

bool FieldCodec<std::string>::read(FieldReader in, std::string& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  if (j.is_string()) return v = j.get<std::string>(), true;
  return ctx.fail(std::string("expected a string, got ") + jsonTypeName(j));
}

bool FieldCodec<Quat>::read(FieldReader in, Quat& v, LoadContext& ctx) {
  Vec3 e;
  if (!FieldCodec<Vec3>::read(in, e, ctx)) return false;
  // Data files hold rotations as Euler angles in degrees. Several triples describe the same
  // rotation, so the angles written back need not be the ones read.
  v = eulerDegrees(e);
  return true;
}

void FieldCodec<Quat>::write(const Quat& v, FieldWriter out) {
  FieldCodec<Vec3>::write(toEulerDegrees(v), out);
}

void FieldCodec<Color>::write(const Color& v, FieldWriter out) {
  // Alpha is written even when it is 1, and a colour read from hex text comes back as a list;
  // read() accepts both forms.
  out.json() = {v.r, v.g, v.b, v.a};
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb" or "#rrggbbaa", hex digits only (scanf's %x takes signs and
// spaces: "#-1-1-1" read as 16.7 million per channel).
bool parseHexColour(const std::string& s, Color& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  // Channel i sits at characters 1+2i and 2+2i. Seven characters give three rounds and leave alpha
  // at 1, nine give four. "#ff8000" becomes 1, 128/255 (about 0.502), 0 and alpha 1.
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    c[i] = float(hi * 16 + lo) / 255.0f;
  }
  out = Color(c[0], c[1], c[2], c[3]);
  return true;
}

}  // namespace

bool FieldCodec<Color>::read(FieldReader in, Color& v, LoadContext& ctx) {
  if (in.isString()) {
    const std::string& s = in.asString();
    if (!parseHexColour(s, v))
      return ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    return true;
  }
  if (in.isList() && (in.size() == 3 || in.size() == 4)) {
    // Gathered here first, so a bad element leaves `v` untouched; a list of three keeps alpha at
    // 1.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < in.size(); ++i) {
      if (!in[i].isNumber()) return ctx.fail("expected numbers 0..1 in the colour");
      if (!readFiniteFloat(in[i], c[i], ctx)) return false;
    }
    v = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  return ctx.fail(std::string("expected a colour [r, g, b(, a)] or \"#rrggbb\", got ") + in.kindName());
}

bool FieldCodec<TemplateRef>::read(FieldReader in, TemplateRef& v, LoadContext& ctx) {
  const nlohmann::json& j = in.json();
  // Cleared before any check, so null and every failure leave an empty reference, unlike the
  // codecs above, which keep the old value. readValue passes in a copy, so its caller's value
  // survives a failure.
  v = TemplateRef();
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(std::string("expected a template name or null, got ") + jsonTypeName(j));
  // The lookup is optional in a context. Null was accepted above, so only an actual name is
  // refused when there is none.
  if (!ctx.find_template) return ctx.fail("templates cannot be named here");
  std::string err;
  auto data = ctx.find_template(j.get<std::string>(), err);
  // The lookup's own message goes through fail() to gain the file, object and field.
  if (!data) return ctx.fail(err);
  v = TemplateRef(std::move(data));
  return true;
}

void FieldCodec<TemplateRef>::write(const TemplateRef& v, FieldWriter out) {
  if (v.empty()) out.null();
  else out.string(v.name());
}

void writeObjectPath(const Object* o, FieldWriter out) {
  if (o) out.string(o->path());
  else out.null();
}

const std::string& TemplateRef::name() const {
  // Gives an empty reference a name that can be returned by reference, as `data_` is null then.
  static const std::string kEmpty;
  return data_ ? data_->name : kEmpty;
}

}  // namespace engine

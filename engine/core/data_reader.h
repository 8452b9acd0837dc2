#pragma once
// The one way data files come in. Every file is hostile (scenes, templates,
// configs, city descriptions, clips, state machines, looks, scripts, caches):
// read it with readJsonFile (or readDataFile for other formats), then take
// each value with readField, which names file, object path and field on error:
//
//   nlohmann::json doc;                                   // <nlohmann/json.hpp> in your .cpp
//   std::string error;
//   if (!readJsonFile(fs, path, doc, error)) { Log::error(error); return; }  // size, depth, numbers
//   LoadContext ctx;
//   ctx.file = path.string();
//   ctx.object_path = "roads/3";                          // where in the file, as you walk it
//   float width = 3.5f;                                   // m; absent keeps the default
//   int lanes = 0;
//   const FieldReader road = FieldReader(doc)["roads"][3];  // null when absent
//   if (!readField(road, "width", width, ctx, {0.5, 20}) ||
//       !readField(road, "lanes", lanes, ctx, {1, 8}, Presence::Required))
//     { Log::error(ctx.error); return; }
//
// Nothing here throws; documents deeper than kMaxJsonDepth or files larger
// than their cap are refused before anything walks them; numbers come out
// finite and in range, or not at all. Text formats parse numbers with
// parseNumberText / parseIntegerText.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/field_codec.h"
#include "engine/core/reader_limits.h"

namespace engine {

class FileSystem;

// The whole file, or nullopt with `error` naming the file (missing,
// unreadable, or larger than max_bytes: refused without reading it all).
std::optional<std::string> readDataFile(FileSystem& fs, const std::filesystem::path& path,
                                        std::string& error,
                                        size_t max_bytes = kMaxDataFileBytes);

struct JsonOptions {
  bool comments = false;  // accept // and /* */ comments (hand-edited configs)
  int max_depth = kMaxJsonDepth;
};

// Parses JSON text named `file` in errors, with the position in the document
// ("at /objects/0/name") of what it refuses: bad syntax, numbers beyond
// double range, nesting deeper than max_depth.
bool parseJsonText(std::string_view text, const std::string& file, nlohmann::json& out,
                   std::string& error, JsonOptions options = {});
bool readJsonFile(FileSystem& fs, const std::filesystem::path& path, nlohmann::json& out,
                  std::string& error, JsonOptions options = {},
                  size_t max_bytes = kMaxDataFileBytes);

// An inclusive range for numbers (ints, floats, doubles).
struct Range {
  double min = -1e300, max = 1e300;
};
enum class Presence { Optional, Required };

// "expected 0..1, got 2" (for messages).
std::string outOfRangeMessage(double got, Range range);

// A value of any FieldCodec type (numbers checked against `range` as well).
template <class T>
bool readValue(FieldReader in, T& v, LoadContext& ctx, Range range = {}) {
  T got = v;
  if (!FieldCodec<T>::read(in, got, ctx)) return false;
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    if (!(double(got) >= range.min && double(got) <= range.max))
      return ctx.fail(outOfRangeMessage(double(got), range));
  }
  v = got;
  return true;
}

// Member `key` of an object; `ctx.field` names it while it is read. An
// absent optional member leaves `v` as it was; `object` not being an object
// is an error.
template <class T>
bool readField(FieldReader object, std::string_view key, T& v, LoadContext& ctx,
               Range range = {}, Presence presence = Presence::Optional) {
  if (!object.isObject())
    return ctx.fail(std::string("expected an object, got ") + object.kindName());
  const std::string outer = ctx.field;
  ctx.field = outer.empty() ? std::string(key) : outer + "." + std::string(key);
  bool ok = true;
  if (!object.has(key)) {
    if (presence == Presence::Required) ok = ctx.fail("missing");
  } else {
    ok = readValue(object[key], v, ctx, range);
  }
  ctx.field = outer;
  return ok;
}

// Numbers written as text (scripts, command lines): the whole text must be
// the number; false for "1.5x", "", "nan", "inf" and anything beyond range.
bool parseNumberText(std::string_view text, double& v, Range range = {});
bool parseIntegerText(std::string_view text, int64_t& v, int64_t min = INT64_MIN,
                      int64_t max = INT64_MAX);

}  // namespace engine

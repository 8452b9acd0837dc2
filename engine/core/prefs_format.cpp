/*
 * Converts the preference map to JSON text and back. Encoding sorts pointers to the map's entries
 * and walks them twice, once for the ints section and once for the floats. Decoding feeds the
 * bytes to nlohmann's SAX parser with a handler that tracks where in the layout it stands; a
 * handler method that returns false stops the parse, and the first problem found becomes the
 * message. Entries collect in the handler's own map and move to the caller after a complete, good
 * parse.
 */
#include "engine/core/prefs_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::json;

void appendKey(std::string& out, const std::string& key) {
  const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    // Bytes of 0x80 and up fail whichever sign char has: as signed they are below 0x20, as
    // unsigned they are above 0x7e. An empty key passes and is written as "".
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  });
  if (plain) {  // the game's own keys: no escaping needed
    out += '"';
    out += key;
    out += '"';
    return;
  }
  // nlohmann escapes quotes, backslashes and control characters; `replace`
  // keeps a key holding bad UTF-8 from making the whole file unreadable later.
  out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendInt(std::string& out, int value) {
  // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room. It
  // writes no terminator, hence the append up to end.
  char buffer[16];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void appendFloat(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "\"nan\"";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "\"inf\"" : "\"-inf\"";
    return;
  }
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // The view is on the local buffer, so appending to out does not disturb the check below. 1.0f
  // gives "1" and becomes "1.0"; 100000.0f gives "1e+05", which already reads as a float.
  std::string_view text(buffer, size_t(end - buffer));
  out += text;
  // "1.0", not "1": the file shows the key is a float, and "-0.0" keeps its
  // sign (a JSON reader takes "-0" for the integer 0).
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

using SortedEntries = std::vector<const PrefMap::value_type*>;

void appendSection(std::string& out, const char* name, const SortedEntries& entries, bool floats) {
  out += "  \"";
  out += name;
  out += "\": {";
  // Entries of the other kind are skipped, so the separator depends on what has been written, not
  // on the position in the list. If nothing was, the section closes as {} on one line.
  bool first = true;
  for (const auto* entry : entries) {
    const auto& [key, value] = *entry;
    if (value.is_float != floats) continue;
    out += first ? "\n    " : ",\n    ";
    first = false;
    appendKey(out, key);
    out += ": ";
    if (floats)
      appendFloat(out, value.float_value);
    else
      appendInt(out, value.int_value);
  }
  out += first ? "}" : "\n  }";
}

// Bytes from the file may be anything; the log gets printable ASCII only.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so that c >> 4 stays within 0..15 for bytes from 0x80 up. A newline, 0x0a, comes out
  // as \x0a.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Walks the SAX events of nlohmann's parser, checking the layout as it goes.
// The DOM parser would silently keep the last of two duplicate keys.
class PrefsReader final : public nlohmann::json_sax<Json> {
 public:
  PrefMap values;
  std::string problem;

  bool null() override { return wrongValue("null"); }
  bool boolean(bool) override { return wrongValue("a boolean"); }
  bool binary(binary_t&) override { return wrongValue("binary data"); }
  bool start_array(std::size_t) override { return wrongValue("an array"); }
  bool end_array() override { return fail("unexpected end of array"); }

  // Gets negative integers from the parser and the others through number_unsigned. A whole number
  // is accepted among the floats, so 1 reads as 1.0.
  bool number_integer(number_integer_t value) override {
    if (place_ == Place::TopValue && top_key_ == "version") return version(value);
    if (place_ == Place::Ints) {
      // Compared in 64 bits, before the cast could lose anything: 2147483647 passes, 2147483648 is
      // refused.
      if (value < INT_MIN || value > INT_MAX) return wrongValue("an integer out of range");
      return insert(PrefValue{false, int(value), 0.f});
    }
    if (place_ == Place::Floats) return insert(PrefValue{true, 0, float(value)});
    return wrongValue("a number");
  }

  bool number_unsigned(number_unsigned_t value) override {
    // Values above this do not fit the signed type number_integer takes. A float can still hold
    // them, rounded.
    if (value > uint64_t(INT64_MAX)) {
      if (place_ == Place::Floats) return insert(PrefValue{true, 0, float(value)});
      return wrongValue("an integer out of range");
    }
    return number_integer(number_integer_t(value));
  }

  bool number_float(number_float_t, const string_t& text) override {
    if (place_ != Place::Floats) return wrongValue("a fractional number");
    // Parse the text itself as a float: going through double would round twice.
    float value = 0.f;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 1e39 is beyond the float range and shows up in ec; the end check insists that the whole text
    // was used.
    if (ec != std::errc() || end != text.data() + text.size())
      return wrongValue("a number out of float range");
    return insert(PrefValue{true, 0, value});
  }

  bool string(string_t& text) override {
    if (place_ == Place::Floats) {
      if (text == "nan") return insert(PrefValue{true, 0, NAN});
      if (text == "inf") return insert(PrefValue{true, 0, INFINITY});
      if (text == "-inf") return insert(PrefValue{true, 0, -INFINITY});
    }
    return wrongValue("a string");
  }

  // The root object leads from Start to Top, and a section from TopValue to Ints or Floats. An
  // object met anywhere else is refused, so nesting ends at two levels.
  bool start_object(std::size_t) override {
    if (place_ == Place::Start) {
      place_ = Place::Top;
      return true;
    }
    if (place_ == Place::TopValue && (top_key_ == "ints" || top_key_ == "floats")) {
      place_ = top_key_ == "ints" ? Place::Ints : Place::Floats;
      return true;
    }
    return wrongValue("an object");
  }

  // Inside a section the key is merely remembered, and insert catches repeats once the value is
  // known. At the top the seen flags catch them.
  bool key(string_t& key) override {
    if (place_ == Place::Top) {
      bool* seen = key == "version" ? &seen_version_
                   : key == "ints"  ? &seen_ints_
                   : key == "floats" ? &seen_floats_
                                     : nullptr;
      if (!seen) return fail("unknown key \"" + key + "\"");
      if (*seen) return fail("duplicate key \"" + key + "\"");
      *seen = true;
      top_key_ = key;
      place_ = Place::TopValue;
      return true;
    }
    key_ = key;
    return true;
  }

  bool end_object() override {
    if (place_ == Place::Ints || place_ == Place::Floats) {
      place_ = Place::Top;
      return true;
    }
    // The sections may be absent or come in either order, but the version is required: {"version":
    // 1} gives an empty map.
    if (!seen_version_) return fail("no \"version\"");
    place_ = Place::Done;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // what() reads "[json.exception.parse_error.101] parse error at line 1, ...".
    std::string_view what = error.what();
    if (auto cut = what.find("] "); cut != std::string_view::npos) what.remove_prefix(cut + 2);
    return fail("not valid JSON at byte " + std::to_string(position) + ": " + std::string(what));
  }

 private:
  enum class Place { Start, Top, TopValue, Ints, Floats, Done };

  // Keeps the first problem, so a later report cannot hide the cause, and returns false for the
  // callers to pass on to the parser.
  bool fail(std::string why) {
    if (problem.empty()) problem = printable(why);
    return false;
  }

  // Where a value was met, for the message: top level, "version", ints."key"...
  std::string where() const {
    switch (place_) {
      case Place::Start: case Place::Done: return "the top level";
      case Place::Top: case Place::TopValue: return "\"" + top_key_ + "\"";
      case Place::Ints: return "ints.\"" + key_ + "\"";
      case Place::Floats: return "floats.\"" + key_ + "\"";
    }
    return "?";
  }

  // Derives the expected type from the current place. For true under "a" in ints the message is
  // ints."a": expected an integer, found a boolean.
  bool wrongValue(const char* found) {
    const char* expected = "an object";
    if (place_ == Place::Ints || (place_ == Place::TopValue && top_key_ == "version"))
      expected = "an integer";
    else if (place_ == Place::Floats)
      expected = "a number";
    return fail(where() + ": expected " + expected + ", found " + found);
  }

  bool version(number_integer_t value) {
    if (value != kPrefsFormatVersion)
      return fail("unsupported version " + std::to_string(value));
    // A number has no closing event, so the return to Top happens here and not in end_object.
    place_ = Place::Top;
    return true;
  }

  bool insert(PrefValue value) {
    // try_emplace leaves an existing entry alone, and that entry's kind tells the two errors
    // apart. The map holds one value per key, so a key cannot be in both sections.
    auto [it, fresh] = values.try_emplace(key_, value);
    if (fresh) return true;
    if (it->second.is_float == value.is_float) return fail("duplicate key " + where());
    return fail("key \"" + key_ + "\" is both in ints and in floats");
  }

  Place place_ = Place::Start;
  std::string top_key_;  // the top-level key whose value is being read
  std::string key_;      // the key being read inside ints or floats
  bool seen_version_ = false;
  bool seen_ints_ = false;
  bool seen_floats_ = false;
};

}  // namespace

std::string encodePrefs(const PrefMap& values) {
  SortedEntries entries;
  entries.reserve(values.size());
  for (const auto& entry : values) entries.push_back(&entry);
  // Byte order (std::string compares as unsigned char): the same on every platform.
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string out = "{\n  \"version\": " + std::to_string(kPrefsFormatVersion) + ",\n";
  appendSection(out, "ints", entries, false);
  out += ",\n";
  appendSection(out, "floats", entries, true);
  out += "\n}\n";
  return out;
}

bool decodePrefs(std::string_view bytes, PrefMap& values, std::string& problem) {
  if (bytes.empty()) {
    problem = "the file is empty";
    return false;
  }
  PrefsReader reader;
  bool good = false;
  try {
    good = Json::sax_parse(bytes.begin(), bytes.end(), &reader);
  } catch (const Json::exception& e) {  // not expected from the SAX parser; be safe
    reader.problem = printable(e.what());
  }
  if (!good) {
    problem = reader.problem.empty() ? "not valid JSON" : reader.problem;
    return false;
  }
  values = std::move(reader.values);
  return true;
}

}  // namespace engine

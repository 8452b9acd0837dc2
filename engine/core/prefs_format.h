#pragma once
// The preferences file format, apart from the store so it can be read whole:
//
//   {
//     "version": 1,
//     "ints": {"control": 0},
//     "floats": {"sensibility": 1.0}
//   }
//
// Keys are sorted (byte order) and floats are written as the shortest text that
// reads back to the same float, so equal contents give equal bytes. JSON has no
// NaN or infinity: those floats are written as the strings "nan", "inf", "-inf".
// Reading is strict: anything else (a syntax error, bad UTF-8, a wrong type, a
// duplicate key, an unknown key, another version) makes the whole file damaged.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

struct PrefValue {
  bool is_float = false;
  int int_value = 0;        // when !is_float
  float float_value = 0.f;  // when is_float
};

// Hashed, with a transparent hash so a string_view finds a key without
// building a std::string (the per-frame reads and writes). Files are written
// in sorted key order regardless.
struct PrefKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using PrefMap = std::unordered_map<std::string, PrefValue, PrefKeyHash, std::equal_to<>>;

inline constexpr int kPrefsFormatVersion = 1;

std::string encodePrefs(const PrefMap& values);

// Fills `values` and returns true for a good file; otherwise leaves `values`
// untouched and says what is wrong in `problem` (printable ASCII only).
bool decodePrefs(std::string_view bytes, PrefMap& values, std::string& problem);

}  // namespace engine

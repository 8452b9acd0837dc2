// Fuzz input: a preferences file. Decoding never crashes; what decodes
// encodes to bytes that decode to the same values and encode to the same
// bytes again (a saved file reads back as it was written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/prefs_format.h"

namespace {

bool same(const engine::PrefMap& a, const engine::PrefMap& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, v] : a) {
    auto it = b.find(key);
    if (it == b.end() || it->second.is_float != v.is_float) return false;
    // Floats bit for bit: -0 stays -0, and "nan" reads as the one NaN.
    if (v.is_float ? std::memcmp(&v.float_value, &it->second.float_value, sizeof(float)) != 0
                   : v.int_value != it->second.int_value)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  engine::PrefMap values;
  std::string problem;
  if (!engine::decodePrefs(bytes, values, problem)) {
    if (problem.empty() || !values.empty()) std::abort();  // refused, and said why, touching nothing
    return 0;
  }
  const std::string once = engine::encodePrefs(values);
  engine::PrefMap again;
  if (!engine::decodePrefs(once, again, problem)) std::abort();
  if (!same(values, again)) std::abort();
  if (engine::encodePrefs(again) != once) std::abort();
  return 0;
}

#pragma once
// UTF-8 to code points for the text renderer (Portuguese texts: ã ç é õ...).
#include <string>
#include <string_view>

namespace engine::ui {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Malformed bytes (stray continuation bytes, overlong forms, surrogates,
// values above U+10FFFF, cut-off sequences) become U+FFFD, so a broken
// string still shows where it is broken.
std::u32string decodeUtf8(std::string_view text);

}  // namespace engine::ui

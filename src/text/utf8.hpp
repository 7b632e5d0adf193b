#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::text {

// Throws Error "<source> is not valid UTF-8 (line L, byte B)" (or similar wording that names the
// place) when `bytes` holds a sequence that is not well-formed UTF-8: overlong forms, surrogates and
// code points above U+10FFFF included.
void check_utf8(std::string_view bytes, std::string_view source);

// The code points of valid UTF-8 text, and back.
std::u32string decode_utf8(std::string_view utf8);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

}  // namespace morvane::text

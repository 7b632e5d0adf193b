#pragma once

#include <string>
#include <string_view>

namespace morvane::text {

// Full Unicode case mappings, independent of the locale: "straße" upper-cases to "STRASSE", and a
// final sigma lower-cases to "ς". Input is valid UTF-8.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

// Unicode character properties.
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
bool is_white_space(char32_t c);
// General categories: a letter (L), a mark (M), a decimal digit (Nd).
bool is_letter(char32_t c);
bool is_mark(char32_t c);
bool is_decimal_digit(char32_t c);

// The bytes of the blanks that `utf8` begins with: White_Space characters and U+001C to U+001F.
std::size_t blank_prefix_size(std::string_view utf8);
// Whether `utf8` holds nothing but such blanks (the entity test).
bool is_blank(std::string_view utf8);

}  // namespace morvane::text

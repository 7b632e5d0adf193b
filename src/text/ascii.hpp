#pragma once

#include <string>
#include <string_view>

namespace morvane::text {

// Case mapping of the ASCII letters only, for keywords, answers and names that the program matches
// itself; every other byte is kept. For the case of a user's text see to_upper and to_lower.
inline char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);

}  // namespace morvane::text

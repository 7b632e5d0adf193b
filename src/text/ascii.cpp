/*
 * Both overloads work on a copy byte by byte, so length and the bytes of multi-byte characters
 * stay unchanged.
 */
#include "text/ascii.hpp"

namespace morvane::text {

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_upper(c);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

}  // namespace morvane::text

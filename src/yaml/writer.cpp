/*
 * Turns a text into one YAML scalar. It first asks whether the bytes may stand unquoted, which
 * depends on the type they would resolve to and on a narrow list of characters; when they may not,
 * it copies them into double quotes and writes escapes as it goes. Both paths use the same test
 * for multi-byte characters that need an escape, so such a character both forces the quotes and is
 * then escaped inside them.
 */
#include "yaml/writer.hpp"

#include "yaml/scalar_types.hpp"

namespace morvane::yaml {

namespace {

bool is_plain_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ' ' || c == '.' || c == ',' || c == '\'' || c == '(' || c == ')' || c == '/' ||
           c == '-' || c >= 0x80;
}

// A multi-byte character that YAML reads as a line break, a byte order mark, or a C1 control,
// none of which stays as written in a scalar.
bool is_special_sequence(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // U+0080 to U+009F are encoded as c2 followed by a byte equal to the code point, so a second
    // byte of at most 9f marks a C1 control; c2 a0 is an ordinary character.
    if (at(i) == 0xc2 && i + 1 < s.size())
        return at(i + 1) <= 0x9f;
    if (at(i) == 0xe2 && i + 2 < s.size())
        return at(i + 1) == 0x80 && (at(i + 2) == 0xa8 || at(i + 2) == 0xa9);
    if (at(i) == 0xef && i + 2 < s.size())
        return at(i + 1) == 0xbb && at(i + 2) == 0xbf;
    return false;
}

bool may_stay_plain(std::string_view s) {
    if (s.empty() || resolve_plain(s) != Kind::text)
        return false;
    const unsigned char first = static_cast<unsigned char>(s.front());
    const bool word_start = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                            (first >= '0' && first <= '9') || first == '_' || first >= 0x80;
    // A plain scalar loses its trailing spaces when read, and a leading '-' or quote could be
    // taken as syntax.
    if (!word_start || s.back() == ' ')
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!is_plain_char(static_cast<unsigned char>(s[i])) || is_special_sequence(s, i))
            return false;
    }
    return true;
}

void append_hex(std::string& out, unsigned value) {
    constexpr char k_digits[] = "0123456789abcdef";
    out += "\\x";
    out += k_digits[(value >> 4) & 0xf];
    out += k_digits[value & 0xf];
}

}  // namespace

std::string scalar_text(std::string_view text) {
    if (may_stay_plain(text))
        return std::string(text);
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7f) {
            append_hex(out, c);
        } else if (c >= 0x80 && is_special_sequence(text, i)) {
            if (c == 0xc2) {
                // The second byte is the code point itself: c2 85 becomes \x85. The index then
                // moves past that byte, or it would be copied after the escape.
                append_hex(out, static_cast<unsigned char>(text[i + 1]));
                i += 1;
            } else if (c == 0xe2) {
                out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\L" : "\\P";
                i += 2;
            } else {
                out += "\\uFEFF";
                i += 2;
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace morvane::yaml

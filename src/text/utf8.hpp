#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::text {

// Throws Error "the file is not valid UTF-8: <problem> at byte offset B; save it as UTF-8" about
// the file `source` at the line and column of the bad sequence when `bytes` holds a sequence that
// is not well-formed UTF-8: overlong forms, surrogates, code points above U+10FFFF and truncated
// sequences included. The byte offset counts from 0 and points at the sequence's start.
void check_utf8(std::string_view bytes, std::string_view source);

// A place in a text: the 1-based line and column, columns counted in characters. LF, CR, CR LF,
// NEL, LS and PS each end a line, as YAML counts them, so that every message about a file names
// the line an editor shows.
struct TextPlace {
    std::size_t line = 1;
    std::size_t column = 1;
};
// The place of byte `offset` of `utf8`, which is valid UTF-8 up to there.
TextPlace place_at(std::string_view utf8, std::size_t offset);
// The byte offset of `place` in `utf8`; npos when the text has no such line or the line no such
// column.
std::size_t offset_of(std::string_view utf8, TextPlace place);

// The code point that starts at `pos` in `utf8`, advancing `pos` past it. An ill-formed sequence
// yields U+FFFD and advances by at least one byte. `pos` must be below `utf8.size()`.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

// The code points of valid UTF-8 text, and back. Ill-formed input decodes to U+FFFD; surrogates and
// values above U+10FFFF encode as U+FFFD.
std::u32string decode_utf8(std::string_view utf8);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

// Whether `b` continues a UTF-8 sequence rather than starting a character.
inline bool is_continuation_byte(char b) {
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}
// The characters of valid UTF-8 text, and the UTF-16 code units that it takes (two for a
// character beyond the Basic Multilingual Plane), which is what a script engine counts.
std::size_t character_count(std::string_view utf8);
std::size_t utf16_length(std::string_view utf8);
// The longest beginning of valid UTF-8 text that takes at most `bytes` bytes and ends at a
// character's end.
std::string_view utf8_prefix(std::string_view utf8, std::size_t bytes);

// `utf8` made safe to show inside double quotes in a message: control characters as \t, \n, \r,
// \x1b or \u0085, and a backslash or a double quote with a backslash before it. Nothing else
// changes.
std::string escape_for_message(std::string_view utf8);
// escape_for_message(utf8) in double quotes, the form in which messages quote names and values.
std::string quoted(std::string_view utf8);

// `utf8` as text that stays on one line, such as a SQL comment line: line ends and other control
// characters, Unicode's line and paragraph separators and malformed UTF-8 become U+FFFD.
std::string one_line(std::string_view utf8);

// Whether every byte is below 0x80: such text needs no Unicode tables for case or properties.
inline bool is_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace morvane::text

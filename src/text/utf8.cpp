/*
 * Validates, decodes and encodes UTF-8, and builds the text measures and message escapes that rest
 * on it. One decoder classifies the sequence at a position and says how many bytes it covers. The
 * strict check turns a problem into an Error with line and column, while the lenient reader puts
 * U+FFFD in its place and moves on, so loops over it also end on malformed text. Conversions
 * between offsets and places share one definition of a line break.
 */
#include "text/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "error.hpp"

namespace morvane::text {

namespace {

enum class Problem { none, invalid_byte, truncated, overlong, surrogate, too_large };

// `value` is also filled for a surrogate, whose number the error message shows. `length` is at
// least 1 even for a problem, so adding it to a position always makes progress.
struct Decoded {
    char32_t value = 0;
    std::size_t length = 1;  // bytes consumed; for a problem, the bytes that belong to it
    Problem problem = Problem::none;
};

bool is_continuation(unsigned char b) {
    return is_continuation_byte(static_cast<char>(b));
}

// Decodes the sequence that starts at `pos`.
Decoded decode_at(std::string_view s, std::size_t pos) {
    // `pos` must lie inside `s`; the lead byte is read without a check.
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80)
        return {lead, 1, Problem::none};
    std::size_t need;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        value = lead & 0x07;
    } else if (lead == 0xC0 || lead == 0xC1) {
        // Can only start an overlong two-byte form; report the whole form when it is complete.
        if (pos + 1 < s.size() && is_continuation(static_cast<unsigned char>(s[pos + 1])))
            return {0, 2, Problem::overlong};
        return {0, 1, Problem::invalid_byte};
    } else {
        return {0, 1, Problem::invalid_byte};
    }
    std::size_t i = 1;
    for (; i < need && pos + i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (!is_continuation(b))
            break;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    // Reached at the end of the text or at a byte that does not continue the sequence. That byte
    // is not counted: E2 82 41 gives length 2, and decoding resumes at 41.
    if (i < need)
        return {0, i, Problem::truncated};
    // Two-byte forms need no test, since a lead of C2 or more gives at least 0x80. E0 9F BF
    // decodes to 0x7FF, which fits in two bytes, so it is overlong.
    if ((need == 3 && value < 0x800) || (need == 4 && value < 0x10000))
        return {0, need, Problem::overlong};
    if (value >= 0xD800 && value <= 0xDFFF)
        return {value, need, Problem::surrogate};
    // Lead F4 can still exceed the range: F4 90 80 80 is 0x110000.
    if (value > 0x10FFFF)
        return {value, need, Problem::too_large};
    return {value, need, Problem::none};
}

std::string hex_byte(unsigned char b) {
    static constexpr char k_digits[] = "0123456789ABCDEF";
    return {'0', 'x', k_digits[b >> 4], k_digits[b & 0xF]};
}

std::string hex_code_point(char32_t c) {
    static constexpr char k_digits[] = "0123456789ABCDEF";
    std::string digits;
    // Pads to at least four digits, so 0xA gives "U+000A".
    for (; c != 0 || digits.size() < 4; c >>= 4)
        digits.insert(digits.begin(), k_digits[c & 0xF]);
    return "U+" + digits;
}

std::string byte_list(std::string_view bytes) {
    std::string out;
    for (char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += hex_byte(static_cast<unsigned char>(b));
    }
    return out;
}

// `bytes` are the ones `d` covers. ED A0 80 reads "encoded surrogate U+D800 (0xED 0xA0 0x80)".
std::string describe(const Decoded& d, std::string_view bytes) {
    switch (d.problem) {
        case Problem::invalid_byte:
            return "invalid byte " + byte_list(bytes);
        case Problem::truncated:
            return "incomplete sequence " + byte_list(bytes);
        case Problem::overlong:
            return "overlong encoding " + byte_list(bytes);
        case Problem::surrogate:
            return "encoded surrogate " + hex_code_point(d.value) + " (" + byte_list(bytes) + ")";
        case Problem::too_large:
            return "code point above U+10FFFF (" + byte_list(bytes) + ")";
        case Problem::none:
            break;
    }
    return {};
}

[[noreturn]] void fail(std::string_view bytes, std::string_view source, std::size_t offset,
                       const Decoded& d) {
    // Everything before `offset` is valid.
    const TextPlace place = place_at(bytes, offset);
    throw Error("the file is not valid UTF-8: " + describe(d, bytes.substr(offset, d.length)) +
                    " at byte offset " + std::to_string(offset) + "; save it as UTF-8",
                std::string(source), place.line, place.column);
}

// The length of the line break that starts at `pos`, 0 for none.
std::size_t line_break_at(std::string_view utf8, std::size_t pos) {
    const char c = utf8[pos];
    if (c == '\n')
        return 1;
    // CR LF is one break of two bytes; a CR alone is a break too.
    if (c == '\r')
        return pos + 1 < utf8.size() && utf8[pos + 1] == '\n' ? 2 : 1;
    const std::string_view rest = utf8.substr(pos);
    // U+0085, then U+2028 and U+2029, matched by their encoded bytes.
    if (rest.starts_with("\xC2\x85"))
        return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

}  // namespace

void check_utf8(std::string_view bytes, std::string_view source) {
    std::size_t pos = 0;
    const std::size_t size = bytes.size();
    while (pos < size) {
        // Skip ASCII eight bytes at a time; model and standards files are mostly ASCII.
        while (pos + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + pos, 8);
            // A set high bit means a non-ASCII byte among the eight. The code below then steps
            // over the ASCII before it one byte at a time.
            if (word & 0x8080808080808080ULL)
                break;
            pos += 8;
        }
        if (pos >= size)
            break;
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Decoded d = decode_at(bytes, pos);
        if (d.problem != Problem::none)
            fail(bytes, source, pos, d);
        pos += d.length;
    }
}

// An offset beyond the text counts as its end. One inside a character or a CR LF gives the place
// after it, because the loop steps over whole units.
TextPlace place_at(std::string_view utf8, std::size_t offset) {
    TextPlace place;
    offset = std::min(offset, utf8.size());
    for (std::size_t pos = 0; pos < offset;) {
        if (const std::size_t n = line_break_at(utf8, pos); n != 0) {
            pos += n;
            ++place.line;
            place.column = 1;
        } else {
            next_code_point(utf8, pos);
            ++place.column;
        }
    }
    return place;
}

std::size_t offset_of(std::string_view utf8, TextPlace place) {
    std::size_t pos = 0;
    for (std::size_t line = 1; line < place.line; ++line) {
        while (pos < utf8.size() && line_break_at(utf8, pos) == 0)
            next_code_point(utf8, pos);
        if (pos == utf8.size())
            return std::string_view::npos;
        pos += line_break_at(utf8, pos);
    }
    for (std::size_t column = 1; column < place.column; ++column) {
        if (pos == utf8.size() || line_break_at(utf8, pos) != 0)
            return std::string_view::npos;
        next_code_point(utf8, pos);
    }
    return pos < utf8.size() ? pos : std::string_view::npos;
}

// `pos` must be inside the text. A malformed sequence yields a single U+FFFD for all the bytes the
// decoder assigns to it.
char32_t next_code_point(std::string_view utf8, std::size_t& pos) {
    const Decoded d = decode_at(utf8, pos);
    pos += d.length;
    return d.problem == Problem::none ? d.value : U'\uFFFD';
}

std::u32string decode_utf8(std::string_view utf8) {
    std::u32string out;
    // The byte count is an upper bound, as each code point uses up at least one byte.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();)
        out += next_code_point(utf8, pos);
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values above the range have no UTF-8 form; replacing them keeps what is
    // appended valid.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = U'\uFFFD';
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte takes the high bits and each later byte six more: U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        append_utf8(out, c);
    return out;
}

// Counts the bytes that start a character, so in valid input this is the number of code points; a
// combining mark counts by itself.
std::size_t character_count(std::string_view utf8) {
    std::size_t count = 0;
    for (char b : utf8)
        count += is_continuation_byte(b) ? 0 : 1;
    return count;
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (!is_continuation_byte(c))
            ++units;
        // Code points from U+10000 need four bytes in UTF-8 and two units in UTF-16, so "a"
        // followed by U+1F600 has length 3.
        if ((b & 0xF8) == 0xF0)
            ++units;  // a four-byte sequence: a surrogate pair
    }
    return units;
}

std::string_view utf8_prefix(std::string_view utf8, std::size_t bytes) {
    if (utf8.size() <= bytes)
        return utf8;
    // `bytes` is below the size here, so `utf8[end]` exists. Backing up to a character's start may
    // give less than asked: C3 A9 cut to 1 byte gives an empty view.
    std::size_t end = bytes;
    while (end > 0 && is_continuation_byte(utf8[end]))
        --end;
    return utf8.substr(0, end);
}

// Backslash and double quote are escaped too, so that the result can stand between the quotes that
// `quoted` adds. Malformed bytes decode to U+FFFD and are copied through as they were.
std::string escape_for_message(std::string_view utf8) {
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(utf8, pos);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += k_hex[c >> 4];
            out += k_hex[c & 0xF];
        } else if (c >= 0x80 && c <= 0x9F) {
            out += "\\u00";
            out += k_hex[c >> 4];
            out += k_hex[c & 0xF];
        } else {
            out.append(utf8.substr(start, pos - start));
        }
    }
    return out;
}

std::string quoted(std::string_view utf8) {
    return '"' + escape_for_message(utf8) + '"';
}

std::string one_line(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = next_code_point(utf8, pos);
        // Tabs and line breaks are replaced along with the other controls, one U+FFFD for each
        // code point, so CR LF becomes two.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
            c = 0xfffd;
        append_utf8(out, c);
    }
    return out;
}

}  // namespace morvane::text

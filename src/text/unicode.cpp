/*
 * Maps case and answers character-property questions, with ICU behind both. ASCII input takes a
 * short path that needs no Unicode tables, and the rest goes to ICU's case maps or property
 * lookups. The blank tests walk the text with next_code_point and build on is_white_space.
 */
#include "text/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <limits>

#include "error.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace morvane::text {

namespace {

enum class Case { upper, lower };

std::string map_case(std::string_view utf8, Case to) {
    // For ASCII the root locale's mapping changes the same 26 letters, so this shortcut gives the
    // result that ICU would.
    if (is_ascii(utf8))
        return to == Case::upper ? ascii_upper(utf8) : ascii_lower(utf8);
    std::string out;
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw Error("Text too long to change its case");
    // The root locale "" keeps the mapping the same on every machine: no Turkish dotless i, no
    // Lithuanian dot rules. ICU appends the result straight into `out`.
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(utf8.size()));
    const icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (to == Case::upper) {
        icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
    } else {
        icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
    }
    // ICU reports failure only through status, and the sink may already have filled part of `out`,
    // which the throw discards.
    if (U_FAILURE(status))
        throw Error(std::string("Cannot change case: ") + u_errorName(status));
    return out;
}

}  // namespace

std::string to_upper(std::string_view utf8) {
    return map_case(utf8, Case::upper);
}
std::string to_lower(std::string_view utf8) {
    return map_case(utf8, Case::lower);
}

bool is_uppercase(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z';
    // The Uppercase property is wider than the category Lu: it also covers characters such as the
    // circled capital letters.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lowercase(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_white_space(char32_t c) {
    // The range from \t to \r is U+0009 to U+000D: tab, line feed, vertical tab, form feed and
    // carriage return.
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_letter(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // The macro gives a mask with the single bit of the character's category, so one test covers
    // all the letter categories.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool is_mark(char32_t c) {
    // No ASCII character is a mark, so the first test spares the lookup.
    return c >= 0x80 && (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool is_decimal_digit(char32_t c) {
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

std::size_t blank_prefix_size(std::string_view utf8) {
    std::size_t size = 0;
    // `size` takes the value of `pos` only after a blank, so the break leaves out the character
    // that ended the run. For a space, U+00A0 and "x" it goes 0, 1, 3, and 3 is returned.
    for (std::size_t pos = 0; pos < utf8.size(); size = pos) {
        const char32_t c = next_code_point(utf8, pos);
        // The information separators U+001C..U+001F count as blank beside White_Space.
        if (!is_white_space(c) && !(c >= 0x1C && c <= 0x1F))
            break;
    }
    return size;
}

// Empty text counts as blank, since both sizes are 0.
bool is_blank(std::string_view utf8) {
    return blank_prefix_size(utf8) == utf8.size();
}

}  // namespace morvane::text

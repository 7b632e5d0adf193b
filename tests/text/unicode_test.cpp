/*
 * Pins down case mapping of UTF-8 strings, three properties of single code points, and the test
 * for blank text. Each test loops over a table and prints the input on failure, so the broken row
 * can be found. White space and blank are different sets here: U+001C is not white space to
 * is_white_space, yet is_blank accepts it, so neither function can stand in for the other.
 */
#include "text/unicode.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace morvane::text {
namespace {

TEST(CaseMapping, FullMappingsIndependentOfLocale) {
    struct Case {
        std::string_view in;
        std::string_view upper;
        std::string_view lower;
    };
    // The two mappings are not inverses: ŉ upper-cases to two code points, and İ lower-cases to i
    // followed by a combining dot. The last row passes its length because a NUL would otherwise
    // end the string at one byte.
    const Case cases[] = {
        {"", "", ""},
        {"Customer order_id 42-x", "CUSTOMER ORDER_ID 42-X", "customer order_id 42-x"},
        {"@[`{", "@[`{", "@[`{"},  // the neighbours of the ASCII letters stay
        {"Ärger über Öl", "ÄRGER ÜBER ÖL", "ärger über öl"},
        // Mappings that lengthen the text.
        {"straße", "STRASSE", "straße"},
        {"ﬁle", "FILE", "ﬁle"},
        {"ŉ", "ʼN", "ŉ"},
        // Sigma lower-cases to the final form at the end of a word only.
        {"ΟΔΟΣ", "ΟΔΟΣ", "οδος"},
        {"ΟΔΟΣ ΣΑ Σ", "ΟΔΟΣ ΣΑ Σ", "οδος σα σ"},
        // The root mapping keeps accents that a Greek locale would drop when upper-casing.
        {"άλφα", "ΆΛΦΑ", "άλφα"},
        // Dotted and dotless i map the same way on every machine, Turkish ones included.
        {"Iiİı", "IIİI", "iii̇ı"},
        {"ǅungla", "ǄUNGLA", "ǆungla"},
        {"Ⅻ", "Ⅻ", "ⅻ"},
        {"𐐀𐐨", "𐐀𐐀", "𐐨𐐨"},
        {"日本語_1", "日本語_1", "日本語_1"},
        {std::string_view("a\0B", 3), std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
        EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    }
}

TEST(CharacterProperties, UppercaseLowercaseWhiteSpace) {
    struct Case {
        char32_t c;
        bool upper;
        bool lower;
        bool white;
    };
    // The properties are wider than plain letters: ª and ʰ count as lowercase and the numeral Ⅰ as
    // uppercase, while the titlecase ǅ is neither. The last row lies just above the largest code
    // point, U+10FFFF, and must get false three times.
    const Case cases[] = {
        {U'A', true, false, false},       {U'Z', true, false, false},
        {U'a', false, true, false},       {U'z', false, true, false},
        {U'@', false, false, false},      {U'[', false, false, false},
        {U'`', false, false, false},      {U'{', false, false, false},
        {U'0', false, false, false},      {U'_', false, false, false},
        {U'-', false, false, false},      {U' ', false, false, true},
        {U'\t', false, false, true},      {U'\n', false, false, true},
        {U'\v', false, false, true},      {U'\f', false, false, true},
        {U'\r', false, false, true},      {U'\x1c', false, false, false},
        {U'\x1f', false, false, false},   {U'\0', false, false, false},
        {U'\u0085', false, false, true},  {U'\u00a0', false, false, true},
        {U'\u1680', false, false, true},  {U'\u2028', false, false, true},
        {U'\u3000', false, false, true},  {U'\u200b', false, false, false},
        {U'\ufeff', false, false, false}, {U'Ä', true, false, false},
        {U'ß', false, true, false},       {U'ª', false, true, false},
        {U'ʰ', false, true, false},       {U'Ⅰ', true, false, false},
        {U'ǅ', false, false, false},      {U'日', false, false, false},
        {U'𝐀', true, false, false},       {U'𐐨', false, true, false},
        {0x110000, false, false, false},
    };
    for (const Case& c : cases) {
        // An integer type makes std::hex print the code point as a number in the failure message.
        const auto code = static_cast<unsigned>(c.c);
        EXPECT_EQ(is_uppercase(c.c), c.upper) << std::hex << code;
        EXPECT_EQ(is_lowercase(c.c), c.lower) << std::hex << code;
        EXPECT_EQ(is_white_space(c.c), c.white) << std::hex << code;
    }
}

TEST(IsBlank, WhiteSpaceAndInformationSeparators) {
    struct Case {
        std::string_view in;
        bool want;
        // Counted in bytes, not characters: U+00A0, U+0085, U+2028, U+3000 and a space give 2 + 2
        // + 3 + 3 + 1 = 11.
        std::size_t prefix;  // blank_prefix_size
    };
    // Empty text is blank. A broken byte ends the prefix like any visible character, so a space
    // followed by FF has a prefix of 1 and is not blank.
    const Case cases[] = {
        {"", true, 0},
        {" \t\r\n\v\f", true, 6},
        {"\x1c\x1d\x1e\x1f", true, 4},
        {"\u00a0\u0085\u2028\u3000 ", true, 11},
        {"a", false, 0},
        {"  x  ", false, 2},
        {" \x1b", false, 1},
        {std::string_view("\0", 1), false, 0},
        {"\u200b", false, 0},
        {"\ufeff", false, 0},
        {" \xff", false, 1},
        {" \xc2", false, 1},
        {"\u2028CREATE", false, 3},
    };
    for (const Case& c : cases) {
        // Through the whole table, is_blank is true exactly where the prefix covers the entire
        // input.
        EXPECT_EQ(is_blank(c.in), c.want) << c.in;
        EXPECT_EQ(blank_prefix_size(c.in), c.prefix) << c.in;
    }
}

}  // namespace
}  // namespace morvane::text

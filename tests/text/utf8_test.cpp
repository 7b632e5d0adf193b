/*
 * Feeds literal byte strings to the UTF-8 helpers and compares what comes back. Bad input is
 * treated in two ways: check_utf8 throws an Error that carries the path, line and column, while
 * the decoder and the encoder go on and put U+FFFD in place of what they cannot convert. The
 * length tests tell bytes, characters and UTF-16 units apart.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "error.hpp"
#include "support/support.hpp"

namespace morvane::text {
namespace {

TEST(CheckUtf8, AcceptsWellFormedText) {
    // The text with a zero byte is given its length, since a view made from a bare literal would
    // end at that byte. The surrogate and U+10FFFF cases are the nearest allowed neighbours of
    // values that the next test expects to be refused.
    const std::string_view cases[] = {
        "",
        "entity: Order\r\n",
        std::string_view("a\0b", 3),
        "caf\xc3\xa9",       // é
        "\xe2\x82\xac",      // €
        "\xed\x9f\xbf",      // U+D7FF, just below the surrogates
        "\xee\x80\x80",      // U+E000, just above them
        "\xf0\x9f\x98\x80",  // 😀
        "\xf4\x8f\xbf\xbf",  // U+10FFFF
        "abcdefgh\xc3\xa9ijklmnop",
        "\xef\xbb\xbfwith a byte-order mark",
    };
    for (std::string_view in : cases)
        EXPECT_NO_THROW(check_utf8(in, "models/order.yaml")) << in;
}

TEST(CheckUtf8, NamesTheProblemAndItsPlace) {
    struct Case {
        std::string_view in;
        // Line and column count from 1, the byte offset in `want` from 0.
        std::string_view place;
        std::string_view want;
    };
    // The bytes listed stop where the sequence breaks: for E2 82 41 only E2 82 are named, as 41 is
    // no continuation byte. In the case at 2:12, the first line takes 14 bytes and the text before
    // the bad byte 12 more, so the offset is 26; é is two bytes but one character, so the column
    // is 12.
    const Case cases[] = {
        {"\xff", "1:1", "invalid byte 0xFF at byte offset 0"},
        {"ab\x80", "1:3", "invalid byte 0x80 at byte offset 2"},
        {"\xf5\x80\x80\x80", "1:1", "invalid byte 0xF5 at byte offset 0"},
        {"\xc0", "1:1", "invalid byte 0xC0 at byte offset 0"},
        {"\xc0\xaf", "1:1", "overlong encoding 0xC0 0xAF at byte offset 0"},
        {"\xc1\xbf", "1:1", "overlong encoding 0xC1 0xBF at byte offset 0"},
        {"\xe0\x80\xaf", "1:1", "overlong encoding 0xE0 0x80 0xAF at byte offset 0"},
        {"\xf0\x8f\xbf\xbf", "1:1", "overlong encoding 0xF0 0x8F 0xBF 0xBF at byte offset 0"},
        {"\xed\xa0\x80", "1:1", "encoded surrogate U+D800 (0xED 0xA0 0x80) at byte offset 0"},
        {"\xed\xbf\xbf", "1:1", "encoded surrogate U+DFFF (0xED 0xBF 0xBF) at byte offset 0"},
        {"\xf4\x90\x80\x80", "1:1",
         "code point above U+10FFFF (0xF4 0x90 0x80 0x80) at byte offset 0"},
        {"x\xc3", "1:2", "incomplete sequence 0xC3 at byte offset 1"},
        {"\xe2\x82", "1:1", "incomplete sequence 0xE2 0x82 at byte offset 0"},
        {"\xe2\x82\x41", "1:1", "incomplete sequence 0xE2 0x82 at byte offset 0"},
        {"\xf0\x9f\x98 x", "1:1", "incomplete sequence 0xF0 0x9F 0x98 at byte offset 0"},
        // Columns count characters; lines end where YAML ends them, CR LF counted once.
        {"entity: Order\nname: caf\xc3\xa9 \xff", "2:12", "invalid byte 0xFF at byte offset 26"},
        {"a\r\n\r\n\xff", "3:1", "invalid byte 0xFF at byte offset 5"},
        {"abcdefgh\xff", "1:9", "invalid byte 0xFF at byte offset 8"},
        {"a\rb\xff", "2:2", "invalid byte 0xFF at byte offset 3"},
        {"a\xc2\x85\xff", "2:1", "invalid byte 0xFF at byte offset 3"},
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9\xff",
         "3:1", "invalid byte 0xFF at byte offset 8"},
        {"abcdefghijklmnop\n\xe2\x82\xac\xe2\x82\xac\xff", "2:3",
         "invalid byte 0xFF at byte offset 23"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW_MSG(check_utf8(c.in, "models/order.yaml"), Error,
                         "models/order.yaml:" + std::string(c.place) +
                             ": the file is not valid UTF-8: " + std::string(c.want) +
                             "; save it as UTF-8");
    }
}

TEST(Utf8Codec, DecodesAndEncodesCodePoints) {
    const std::string_view utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    const std::u32string code_points = U"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(decode_utf8(utf8), code_points);
    EXPECT_EQ(encode_utf8(code_points), utf8);

    // é starts at byte 1 and takes two bytes, so the call must move `pos` to 3.
    std::size_t pos = 1;
    EXPECT_EQ(next_code_point(utf8, pos), U'\u00e9');
    EXPECT_EQ(pos, 3u);
}

TEST(Utf8Codec, ReplacesWhatCannotBeCoded) {
    // The cut-off sequence E2 82 gives one U+FFFD, not one for each byte.
    EXPECT_EQ(decode_utf8("a\xff"
                          "b\xe2\x82"),
              U"a\uFFFDb\uFFFD");
    EXPECT_EQ(decode_utf8("\xed\xa0\x80"), U"\uFFFD");
    // Neither value can be written as a U'' literal, so both are cast from numbers; each encodes
    // as EF BF BD.
    const std::u32string bad = {U'a', char32_t(0xD800), char32_t(0x110000)};
    EXPECT_EQ(encode_utf8(bad), "a\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Utf8Lengths, CharactersUtf16UnitsAndPrefixes) {
    struct Case {
        std::string_view in;
        std::size_t characters;
        std::size_t utf16;
        std::size_t prefix_of_3;  // the bytes of utf8_prefix(in, 3)
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"abcd", 4, 4, 3},
        {"a\xc3\xa9", 2, 2, 3},          // aé
        {"ab\xc3\xa9", 3, 3, 2},         // never half of the é
        {"\xe2\x82\xac", 1, 1, 3},       // €
        {"\xf0\x9f\x98\x80x", 2, 3, 0},  // 😀 takes a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(character_count(c.in), c.characters) << c.in;
        EXPECT_EQ(utf16_length(c.in), c.utf16) << c.in;
        EXPECT_EQ(utf8_prefix(c.in, 3), c.in.substr(0, c.prefix_of_3)) << c.in;
    }
}

TEST(Quoted, EscapesForAMessage) {
    // The expected text is a raw string, so its backslashes are part of the output. The bytes C2
    // 85 appear as their code point, U+0085.
    EXPECT_EQ(quoted("a \"b\"\\\t\x1b\xc2\x85"), R"("a \"b\"\\\t\x1b\u0085")");
}

}  // namespace
}  // namespace morvane::text

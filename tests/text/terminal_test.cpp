/*
 * Runs one table through escape_controls in both line modes and compares the exact output for
 * control characters, well-formed multi-byte text and malformed UTF-8.
 */
#include "text/terminal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace morvane::text {
namespace {

TEST(EscapeControls, ShowsControlsAndBrokenBytesAsEscapes) {
    struct Case {
        std::string_view in;
        std::string_view one_line;
        // Differs from one_line only where the input holds a tab or a line feed, which this mode
        // keeps as they are.
        std::string_view many_lines;
    };
    const Case cases[] = {
        {"Customer", "Customer", "Customer"},
        {"X\a\x1b[31m", "X\\x07\\x1b[31m", "X\\x07\\x1b[31m"},
        {std::string_view("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"a\tb\nc", "a\\x09b\\x0ac", "a\tb\nc"},
        // A carriage return would let the rest of the line overwrite its start.
        {"safe\rEVIL", "safe\\x0dEVIL", "safe\\x0dEVIL"},
        {"del\x7f", "del\\x7f", "del\\x7f"},
        // C1 controls: U+009B is a one-character escape sequence to some terminals.
        {"\xc2\x9b"
         "31m\xc2\x85",
         "\\u009b31m\\u0085", "\\u009b31m\\u0085"},
        {"caf\xc3\xa9 \xc2\xa0\xe2\x82\xac \xef\xbf\xbd \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac \xef\xbf\xbd \xf0\x9f\x98\x80",
         "caf\xc3\xa9 \xc2\xa0\xe2\x82\xac \xef\xbf\xbd \xf0\x9f\x98\x80"},
        {"bad \x9b\xff \xe2\x82 \xed\xa0\x80", "bad \\x9b\\xff \\xe2\\x82 \\xed\\xa0\\x80",
         "bad \\x9b\\xff \\xe2\\x82 \\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_controls(c.in, Lines::one), c.one_line) << c.in;
        EXPECT_EQ(escape_controls(c.in, Lines::many), c.many_lines) << c.in;
    }
}

}  // namespace
}  // namespace morvane::text

#include "text/hash.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace morvane::text {
namespace {

// The hash of a text in pieces is that of the text whole, wherever it is cut.
TEST(Hash64, PiecesHashAsTheTextWhole) {
    const std::string text = "CREATE TABLE COUNTRY (\n    COUNTRY_CODE VARCHAR(2) NOT NULL\n);\n";
    for (std::size_t a = 0; a <= text.size(); ++a) {
        for (std::size_t b = a; b <= text.size(); b += 3) {
            Hash64 h;
            h.add(std::string_view(text).substr(0, a));
            h.add(std::string_view(text).substr(a, b - a));
            h.add(std::string_view(text).substr(b));
            EXPECT_EQ(h.value(), hash64(text)) << a << ' ' << b;
        }
    }
}

// Texts that differ in a byte, in length alone, or by trailing zero bytes hash apart.
TEST(Hash64, TextsThatDifferHashApart) {
    const std::string_view texts[] = {"",
                                      std::string_view("\0", 1),
                                      std::string_view("\0\0", 2),
                                      "a",
                                      "b",
                                      "ab",
                                      "ba",
                                      "abcdefgh",
                                      "abcdefgi",
                                      "abcdefgh1",
                                      std::string_view("abcdefgh\0", 9)};
    std::set<std::uint64_t> seen;
    for (std::string_view t : texts)
        EXPECT_TRUE(seen.insert(hash64(t)).second) << t.size();
}

}  // namespace
}  // namespace morvane::text

/*
 * Checks which key `closest` offers for a mistyped word, and that the answer is empty both when no
 * key is near enough and when the word already is a key.
 */
#include "text/closest.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace morvane::text {
namespace {

TEST(Closest, FindsLikelyTypingMistakesOnly) {
    const std::vector<std::string_view> keys = {"name",   "type",        "required",
                                                "length", "primary_key", "description"};
    struct Case {
        std::string_view word;
        std::string_view want;
    };
    // `Type` differs from `type` in case alone and is still corrected, whereas `name` equals a key
    // and gets no suggestion.
    const Case cases[] = {
        {"lenght", "length"},
        {"requird", "required"},
        {"Type", "type"},
        {"nam", "name"},
        {"primarykey", "primary_key"},
        {"descriptoin", "description"},
        {"nullable", ""},
        {"size", ""},
        {"name", ""},
        {"x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closest(c.word, keys), c.want) << c.word;
    // Characters, not bytes, are counted.
    EXPECT_EQ(closest("Stra\xc3\x9f"
                      "e",
                      {"Strase", "Strand"}),
              "Strase");
}

}  // namespace
}  // namespace morvane::text

/*
 * Compares to_ascii with fixed spellings: ASCII passes unchanged, ß grows to two letters, accents
 * drop, and the two Han characters give syllables with a space between them.
 */
#include "text/transliterate.hpp"

#include <gtest/gtest.h>

namespace morvane::text {
namespace {

TEST(ToAscii, SpellsLettersOfAnyScriptInAscii) {
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"", ""},
        {"Sales Order", "Sales Order"},
        {"Straße", "Strasse"},
        {"Überweisung", "Uberweisung"},
        {"Ελλάδα", "Ellada"},
        {"Москва", "Moskva"},
        {"名前", "ming qian"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(to_ascii(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace morvane::text

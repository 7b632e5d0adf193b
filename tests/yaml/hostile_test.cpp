/*
 * Builds YAML texts whose aliases, merge keys or brackets would make the loaded data huge or very
 * deep. The loader has to share collections between aliases, or stop with an Error that gives a
 * position and one of the two fixed messages. Harmless uses of the same features are loaded too,
 * so that limits set too tight also fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "error.hpp"
#include "support/support.hpp"
#include "yaml/loader.hpp"

namespace morvane::yaml {
namespace {

constexpr std::string_view k_too_deep =
    "the data is nested more than 1000 levels deep, deeper than can be loaded safely";
constexpr std::string_view k_too_large =
    "aliases and merge keys expand the document beyond the size that can be loaded safely";

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Ten levels of ten aliases each stand for 10^10 texts; only sharing keeps this small.
TEST(YamlHostile, NestedAliasesShareTheirCollections) {
    // Nine items with a separator and one without make ten. Each later list holds ten aliases of
    // the list before it, up to j.
    std::string text = "a: &a [" + repeat("\"lol\", ", 9) + "\"lol\"]\n";
    const std::string names = "abcdefghij";
    for (std::size_t i = 1; i < names.size(); ++i) {
        const std::string alias = std::string("*") + names[i - 1];
        text += std::string(1, names[i]) + ": &" + names[i] + " [" + repeat(alias + ", ", 9) +
                alias + "]\n";
    }
    const Value root = load(text);
    ASSERT_EQ(root.size(), 10u);
    const Value& last = *root.find("j");
    ASSERT_EQ(last.size(), 10u);
    // Comparing addresses proves that the items are one shared collection; equal copies would not
    // pass.
    for (const Value& item : *last.items)
        EXPECT_EQ(item.items.get(), root.find("i")->items.get());
}

TEST(YamlHostile, AliasesOfALongTextCannotFillTheMemory) {
    // Each alias copies 1 MiB; the allowance of a text this size runs out at the 81st.
    std::string text = "a: &a \"";
    text.append(1 << 20, 'x').append("\"\nb:\n").append(repeat("- *a\n", 200));
    EXPECT_THROW_MSG(load(text), Error, std::string("line 83, column 3: ").append(k_too_large));
}

TEST(YamlHostile, MergingALargeMappingManyTimesIsRefused) {
    std::string text = "a: &a {";
    for (int i = 0; i < 2000; ++i)
        text.append("k").append(std::to_string(i)).append(": 0, ");
    // The mapping has 2001 keys, so 20000 merges would create about 40 million entries from a
    // fairly short text.
    text += "z: 0}\nb:\n" + repeat("- {<<: *a, y: 1}\n", 20000);
    // Caught by hand because the exact line is left open: only the start and the end of the
    // message are compared.
    try {
        load(text);
        ADD_FAILURE() << "expected the merges to be refused";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.substr(0, 5), "line ");
        EXPECT_EQ(message.substr(message.size() - k_too_large.size()), k_too_large);
    }
}

TEST(YamlHostile, ModestMergesStayWithinTheAllowance) {
    std::string text =
        "base: &base {type: integer, required: true, description: an id}\n"
        "attributes:\n";
    for (int i = 0; i < 1000; ++i)
        text += "  - {<<: *base, name: a" + std::to_string(i) + "}\n";
    const Value root = load(text);
    ASSERT_EQ(root.find("attributes")->size(), 1000u);
    // Three merged keys and the item's own name.
    EXPECT_EQ(root.find("attributes")->items->back().size(), 4u);
}

TEST(YamlHostile, NestingIsLimitedToAThousandLevels) {
    const Value deepest = load(repeat("[", 1000) + repeat("]", 1000));
    EXPECT_TRUE(deepest.is_sequence());
    // The position is that of the first opener past the limit, after 1000 earlier ones: column
    // 1001 for "[", 2 * 1000 + 1 = 2001 for "- ", and 4 * 1000 + 1 = 4001 for "{a: ".
    EXPECT_THROW_MSG(load(repeat("[", 1001) + repeat("]", 1001)), Error,
                     "line 1, column 1001: " + std::string(k_too_deep));
    // None of these brackets is closed, yet depth is the error expected, so the limit has to act
    // while the text is still being read.
    EXPECT_THROW_MSG(load(repeat("[", 100000)), Error,
                     "line 1, column 1001: " + std::string(k_too_deep));
    EXPECT_THROW_MSG(load(repeat("- ", 1001) + "x"), Error,
                     "line 1, column 2001: " + std::string(k_too_deep));
    EXPECT_THROW_MSG(load(repeat("{a: ", 1001) + "1" + repeat("}", 1001)), Error,
                     "line 1, column 4001: " + std::string(k_too_deep));
}

TEST(YamlHostile, AliasesCannotStackNestingPastTheLimit) {
    // The anchored list reaches level 1000 below the root mapping; one list more around an alias
    // of it goes past the limit.
    const std::string deep = "a: &a " + repeat("[", 999) + repeat("]", 999) + "\n";
    // The root mapping and 999 lists make 1000 levels. Under b the alias starts at the same depth
    // as the original, but inside another list it would reach 1001.
    EXPECT_TRUE(load(deep + "b: *a\n").is_mapping());
    EXPECT_THROW_MSG(load(deep + "b: [*a]\n"), Error,
                     "line 2, column 5: " + std::string(k_too_deep));
}

}  // namespace
}  // namespace morvane::yaml

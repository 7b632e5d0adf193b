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
    "the values up to here take more than 16 MiB, the most that one file may load to";
constexpr std::string_view k_too_large_alias =
    " takes the values loaded past 16 MiB, the most that one file may load to: each use of an "
    "alias counts in full";

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Level after level of ten aliases each: the first five stand for 10^5 texts and share their
// collections; the tenth would stand for 10^10, and is refused at the alias that goes past the
// limit.
TEST(YamlHostile, NestedAliasesShareTheirCollectionsUpToTheLimit) {
    std::string text = "a: &a [" + repeat("\"lol\", ", 9) + "\"lol\"]\n";
    const std::string names = "abcdefghij";
    for (std::size_t i = 1; i < names.size(); ++i) {
        const std::string alias = std::string("*") + names[i - 1];
        text += std::string(1, names[i]) + ": &" + names[i] + " [" + repeat(alias + ", ", 9) +
                alias + "]\n";
    }
    const std::string five = text.substr(0, text.find("f:"));
    const Value root = load(five);
    ASSERT_EQ(root.size(), 5u);
    const Value& last = *root.find("e");
    ASSERT_EQ(last.size(), 10u);
    for (const Value& item : *last.items)
        EXPECT_EQ(item.items.get(), root.find("d")->items.get());
    EXPECT_THROW_MSG(load(text), Error, "7:8: the alias *f" + std::string(k_too_large_alias));
}

// Each alias counts the 1 MiB it stands for; the limit is reached at the 15th.
TEST(YamlHostile, AliasesOfALongTextCannotFillTheMemory) {
    std::string text = "a: &a \"";
    text.append(1 << 20, 'x').append("\"\nb:\n").append(repeat("- *a\n", 200));
    EXPECT_THROW_MSG(load(text), Error, "17:3: the alias *a" + std::string(k_too_large_alias));
}

// The case that aliases of collections made free: one mapping with a long description, named by
// every attribute, would have made scripts a hundred times the file's size.
TEST(YamlHostile, AliasesOfACollectionCountWhatItHoldsAtEveryUse) {
    std::string text = "d: &d \"";
    text.append(1 << 20, '\'').append("\"\nm: &m {name: x, description: *d}\nattributes:\n");
    text += repeat("  - *m\n", 135);
    EXPECT_THROW_MSG(load(text), Error, "17:5: the alias *m" + std::string(k_too_large_alias));
    // Thirteen attributes fit.
    EXPECT_EQ(load(text.substr(0, text.find("  - *m\n") + 13 * 7)).find("attributes")->size(), 13u);
}

// Without an alias too: what the file itself holds counts alike.
TEST(YamlHostile, ALongTextPastTheLimitIsRefusedAtTheValue) {
    std::string text = "entity: Customer\ndescription: \"";
    text.append((16 << 20) + 1, '\'').append("\"\n");
    EXPECT_THROW_MSG(load(text), Error, "2:14: " + std::string(k_too_large));
    text.resize(text.size() - 2 - 100);
    text += "\"\n";
    EXPECT_EQ(load(text).find("description")->scalar.size(), (16u << 20) - 99);
}

TEST(YamlHostile, MergingALargeMappingManyTimesIsRefused) {
    std::string text = "a: &a {";
    for (int i = 0; i < 2000; ++i)
        text.append("k").append(std::to_string(i)).append(": 0, ");
    text += "z: 0}\nb:\n" + repeat("- {<<: *a, y: 1}\n", 20000);
    try {
        load(text);
        ADD_FAILURE() << "expected the merges to be refused";
    } catch (const Error& e) {
        EXPECT_NE(e.line, 0u);
        EXPECT_EQ(std::string(e.what()),
                  "this merge takes the values loaded past 16 MiB, the most that one file may "
                  "load to: each merged entry counts as a copy");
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
    EXPECT_THROW_MSG(load(repeat("[", 1001) + repeat("]", 1001)), Error,
                     "1:1001: " + std::string(k_too_deep));
    EXPECT_THROW_MSG(load(repeat("[", 100000)), Error, "1:1001: " + std::string(k_too_deep));
    EXPECT_THROW_MSG(load(repeat("- ", 1001) + "x"), Error, "1:2001: " + std::string(k_too_deep));
    EXPECT_THROW_MSG(load(repeat("{a: ", 1001) + "1" + repeat("}", 1001)), Error,
                     "1:4001: " + std::string(k_too_deep));
}

TEST(YamlHostile, AliasesCannotStackNestingPastTheLimit) {
    // The anchored list reaches level 1000 below the root mapping; one list more around an alias
    // of it goes past the limit.
    const std::string deep = "a: &a " + repeat("[", 999) + repeat("]", 999) + "\n";
    EXPECT_TRUE(load(deep + "b: *a\n").is_mapping());
    EXPECT_THROW_MSG(load(deep + "b: [*a]\n"), Error, "2:5: " + std::string(k_too_deep));
}

}  // namespace
}  // namespace morvane::yaml

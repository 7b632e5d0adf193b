/*
 * Checks how constraint-name prefixes and suffixes are read from a YAML value. A non-empty text is
 * taken exactly as written, and a missing or unsuitable value gives the default instead of an
 * error. The tests go from the whole standard to one prefix under many malformed inputs, and then
 * to the single lookup with a section and key of the caller's choice.
 */
#include "generators/naming_standard.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "yaml/loader.hpp"

namespace morvane::generators {
namespace {

TEST(NamingStandard, ReadsEachAffixAsWritten) {
    const NamingStandard got = read_naming_standard(
        yaml::load("{primary_key: {prefix: pk_}, foreign_key: {prefix: '', suffix: _fk}, "
                   "index: {prefix: idx_, suffix: _i}}"));
    // An empty prefix keeps the default, as a missing one does.
    EXPECT_EQ(got, (NamingStandard{{"pk_", ""}, {"FK_", "_fk"}, {"idx_", "_i"}}));
    // A default Value stands for a file without naming, so all three prefixes take their defaults
    // and the suffixes stay empty.
    EXPECT_EQ(read_naming_standard({}), (NamingStandard{{"PK_", ""}, {"FK_", ""}, {"IX_", ""}}));
}

// The rows spoil one level at a time: the whole value, the section, then the prefix. An unquoted 5
// or no loads as a number or a boolean and so counts as no text, while blanks are text and are
// kept untrimmed.
TEST(NamingStandard, Fallbacks) {
    struct Case {
        std::string_view label;
        std::string_view naming;  // the value under the file's `naming` key, as YAML
        std::string_view want;    // the primary_key prefix read
    };
    const Case cases[] = {
        {"no naming", "", "PK_"},
        {"naming as text", "pk_", "PK_"},
        {"naming as a list", "[pk_]", "PK_"},
        {"section missing", "{index: {prefix: x_}}", "PK_"},
        {"section empty", "{primary_key: }", "PK_"},
        {"section as text", "{primary_key: prefix}", "PK_"},
        {"section as a list", "{primary_key: [{prefix: k_}]}", "PK_"},
        {"prefix empty", "{primary_key: {prefix: ''}}", "PK_"},
        {"prefix null", "{primary_key: {prefix: ~}}", "PK_"},
        {"prefix a number", "{primary_key: {prefix: 5}}", "PK_"},
        {"prefix a boolean", "{primary_key: {prefix: no}}", "PK_"},
        {"prefix of blanks", "{primary_key: {prefix: '  '}}", "  "},
        {"prefix untrimmed", "{primary_key: {prefix: ' k_ '}}", " k_ "},
        {"key in other case", "{primary_key: {Prefix: k_}}", "PK_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_naming_standard(yaml::load(c.naming)).primary_key.prefix, c.want) << c.label;
    }
}

// The default is the caller's and is returned both for a missing key and for a missing section.
TEST(NamingStandard, NamingValueReadsAnySectionAndKey) {
    const yaml::Value naming = yaml::load("{custom: {key: value}}");
    EXPECT_EQ(naming_value(naming, "custom", "key", "default"), "value");
    EXPECT_EQ(naming_value(naming, "custom", "other", "default"), "default");
    EXPECT_EQ(naming_value(naming, "primary_key", "prefix", "PK_"), "PK_");
}

}  // namespace
}  // namespace morvane::generators

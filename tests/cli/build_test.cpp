/*
 * Checks how select_dialects turns a parsed YAML selection into a list of dialect pointers, and
 * how it fails when it cannot. The tests walk tables of selections, parse each text with
 * yaml::load and compare either the joined keys or the expected message. An unknown key gives a
 * UsageError that lists the entries, while a value of the wrong kind gives an Error that starts
 * with the config path.
 */
#include "cli/build.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "error.hpp"
#include "support/support.hpp"
#include "yaml/loader.hpp"

namespace morvane::cli {
namespace {

// Nothing here creates this file: the selections are parsed from text in memory, and the path
// serves as the prefix of the expected messages.
const std::filesystem::path k_config = "/p/morvane.yml";

std::string keys_of(const std::vector<const generators::Dialect*>& chosen) {
    std::string out;
    for (const generators::Dialect* d : chosen)
        out += std::string(d->key) + ";";
    return out;
}

TEST(SelectDialects, KeepsTheOrderAndRepeatsOfTheSelection) {
    struct Case {
        std::string_view selection;
        std::string_view want;
    };
    const Case cases[] = {
        {"[oracle, snowflake, postgres, sqlserver]", "oracle;snowflake;postgres;sqlserver;"},
        {"[sqlserver, oracle]", "sqlserver;oracle;"},
        {"[postgres, postgres]", "postgres;postgres;"},
        {"[]", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys_of(select_dialects(yaml::load(c.selection), k_config)), c.want)
            << c.selection;
    }
}

TEST(SelectDialects, ListsEveryEntryThatIsNotADialectKey) {
    struct Case {
        std::string_view selection;
        std::string_view want;
    };
    // Matching is exact, so case and surrounding blanks count and a comma inside one quoted text
    // does not split it. In the first case the known oracle is dropped, and the other three
    // entries are joined in order, with foo listed twice.
    const Case cases[] = {
        {"[oracle, Oracle, foo, foo]", "Unknown dialect(s): Oracle, foo, foo"},
        {"[\"oracle, postgres\"]", "Unknown dialect(s): oracle, postgres"},
        {"[\"\"]", "Unknown dialect(s): "},
        {"[\" postgres\", \"postgres \", POSTGRES]",
         "Unknown dialect(s):  postgres, postgres , POSTGRES"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW_MSG(select_dialects(yaml::load(c.selection), k_config), UsageError, c.want);
    }
}

TEST(SelectDialects, ASelectionThatIsNotAListOfTextsFails) {
    const std::string keys = "(oracle, snowflake, postgres, sqlserver)";
    struct Case {
        std::string_view selection;
        std::string want;
    };
    const Case cases[] = {
        {"~", "dialects must be a dialect key or a list of them " + keys + ", not an empty value"},
        {"5", "dialects must be a dialect key or a list of them " + keys + ", not the number 5"},
        {"{oracle: yes}",
         "dialects must be a dialect key or a list of them " + keys + ", not a mapping"},
        // The kind of every entry is tested before any entry is looked up.
        {"[foo, oracle, no]", "each entry of dialects must be a dialect key " + keys +
                                  ", not the boolean false (written \"no\")"},
        {"[[oracle]]", "each entry of dialects must be a dialect key " + keys + ", not a list"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW_MSG(select_dialects(yaml::load(c.selection), k_config), Error,
                         "/p/morvane.yml: " + c.want);
    }
}

}  // namespace
}  // namespace morvane::cli

/*
 * Pins down the registry of the four SQL dialects: the order and spelling of their keys, the rules
 * that each entry holds for names, comments, indexes and literals, and the functions that read
 * those rules. The table-driven tests find a dialect by its key and compare its fields, or a
 * result worked out from them, with values written out here, so a changed rule fails a case. One
 * test goes a step further and runs a small model through Naming and Statements, to prove that a
 * key leads to the right type names. The last test covers script file names, which do not depend
 * on the dialect.
 */
#include "generators/registry.hpp"

#include <gtest/gtest.h>

#include "generators/naming.hpp"
#include "generators/statements.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::generators {
namespace {

TEST(Registry, DialectsInTheirOrder) {
    std::vector<std::string_view> keys;
    for (const Dialect& d : dialects())
        keys.push_back(d.key);
    // The vectors are compared in order and in length, so a dialect that is added, dropped or
    // moved fails here.
    EXPECT_EQ(keys,
              (std::vector<std::string_view>{"oracle", "snowflake", "postgres", "sqlserver"}));
}

TEST(Registry, EachKeyMakesItsOwnDialect) {
    // One datetime attribute is enough to tell the dialects apart, since its column type is
    // spelled differently in all four. In Oracle it falls to the text type.
    parser::LogicalModel m;
    m.entity_name = "t";
    m.attributes = {parser::Attribute{.name = yaml::Value::make_text("at"),
                                      .type = yaml::Value::make_text("datetime")}};
    struct Case {
        std::string_view key;
        std::string_view want;
    };
    const Case cases[] = {{"oracle", "VARCHAR2(255)"},
                          {"snowflake", "TIMESTAMP_NTZ"},
                          {"postgres", "TIMESTAMP"},
                          {"sqlserver", "DATETIME2"}};
    for (const Case& c : cases) {
        const Dialect* d = find_dialect(c.key);
        // Has to stop the test, because the next lines read through the pointer.
        ASSERT_NE(d, nullptr) << c.key;
        EXPECT_EQ(d->key, c.key);
        EXPECT_EQ(Statements(*d).table(m, Naming().names(m)).columns.at(0).type, c.want) << c.key;
    }
}

TEST(Registry, KeysAreComparedExactly) {
    // Near misses: another case, a trailing blank, the empty key and a longer name that starts
    // with a real key.
    for (std::string_view key : {"Oracle", "postgres ", "", "postgresql", "mysql"}) {
        EXPECT_EQ(find_dialect(key), nullptr) << key;
    }
}

TEST(Registry, KeyListForMessages) {
    EXPECT_EQ(dialect_keys(), "oracle, snowflake, postgres, sqlserver");
    // The second argument stands in for the last separator alone, which gives "postgres and
    // sqlserver" after two commas.
    EXPECT_EQ(dialect_keys(", ", " and "), "oracle, snowflake, postgres and sqlserver");
}

// The reserved words are looked up by binary search, which needs them sorted and upper case.
TEST(Registry, ReservedWordListsAreSortedUpperCaseWords) {
    for (const Dialect& d : dialects()) {
        SCOPED_TRACE(d.key);
        // A list that came out empty would pass the checks below without testing a word.
        EXPECT_GT(d.reserved_words.size(), 50u);
        EXPECT_TRUE(std::is_sorted(d.reserved_words.begin(), d.reserved_words.end()));
        // In a sorted list equal words are neighbours, so finding no equal pair proves that no
        // word is listed twice.
        EXPECT_EQ(std::adjacent_find(d.reserved_words.begin(), d.reserved_words.end()),
                  d.reserved_words.end());
        for (std::string_view word : d.reserved_words) {
            EXPECT_TRUE(!word.empty() && word.size() <= 32) << word;
            for (char c : word)
                EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << word;
        }
    }
}

TEST(Registry, ReservedWordsAreComparedAsUnquotedNames) {
    // Longer than the 32 characters that the test above allows for a listed word, so it can match
    // none.
    const std::string long_name(40, 'A');
    struct Case {
        std::string_view key;
        std::string_view word;
        bool reserved;
    };
    // Case is ignored but the whole word has to match: "group" is reserved in Postgres, "GROUPS"
    // is not. The word with a NUL is given its length of 6, because a plain literal would end at
    // the NUL and turn into TABLE.
    const Case cases[] = {
        {"postgres", "GROUP", true},     {"postgres", "group", true},
        {"postgres", "Order", true},     {"postgres", "COMMENT", false},
        {"postgres", "GROUPS", false},   {"postgres", "", false},
        {"oracle", "COMMENT", true},     {"oracle", "level", true},
        {"oracle", "SIZE", true},        {"oracle", "NUMBER", true},
        {"oracle", "DATE", true},        {"oracle", "CUSTOMER", false},
        {"sqlserver", "KEY", true},      {"sqlserver", "PERCENT", true},
        {"sqlserver", "COMMENT", false}, {"snowflake", "QUALIFY", true},
        {"snowflake", "ISSUE", true},    {"snowflake", "COMMENT", false},
        {"oracle", "GRÜPPE", false},     {"sqlserver", std::string_view("TABLE\0", 6), false},
        {"postgres", long_name, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_reserved_word(*find_dialect(c.key), c.word), c.reserved) << c.key << c.word;
}

TEST(Registry, IdentifierLimits) {
    struct Case {
        std::string_view key;
        std::size_t length;
        LengthUnit unit;
        OverLimit over;
        std::size_t length_of_strasse;  // "STRAßE": 7 bytes, 6 characters, 6 UTF-16 units
        std::size_t length_of_wide;     // "A" U+20000: 5 bytes, 2 characters, 3 UTF-16 units
    };
    // The unit decides what fits: 32 times "ß" is 64 bytes and passes the Postgres limit of 63,
    // though it is only 32 characters.
    const Case cases[] = {
        {"oracle", 128, LengthUnit::bytes, OverLimit::refused, 7, 5},
        {"snowflake", 255, LengthUnit::characters, OverLimit::refused, 6, 2},
        {"postgres", 63, LengthUnit::bytes, OverLimit::truncated, 7, 5},
        {"sqlserver", 128, LengthUnit::utf16_units, OverLimit::refused, 6, 3},
    };
    for (const Case& c : cases) {
        const Dialect& d = *find_dialect(c.key);
        EXPECT_EQ(d.identifier_limit.length, c.length) << c.key;
        EXPECT_EQ(d.identifier_limit.unit, c.unit) << c.key;
        EXPECT_EQ(d.identifier_limit.over, c.over) << c.key;
        EXPECT_EQ(identifier_length(d.identifier_limit, "STRAßE"), c.length_of_strasse) << c.key;
        EXPECT_EQ(identifier_length(d.identifier_limit, "A\U00020000"), c.length_of_wide) << c.key;
    }
}

TEST(Registry, WhatEachDialectGets) {
    struct Case {
        std::string_view key, title;
        CommentForm comments;
        CommentRemoval comment_removal;  // read with comment_on only
        IndexRule indexes;
        LiteralForm literals;
    };
    const Case cases[] = {
        {"oracle", "Oracle", CommentForm::comment_on, CommentRemoval::empty_text,
         IndexRule::unless_already_indexed, LiteralForm::standard},
        {"snowflake", "Snowflake", CommentForm::comment_on, CommentRemoval::unset, IndexRule::none,
         LiteralForm::backslash_escapes},
        {"postgres", "Postgres", CommentForm::comment_on, CommentRemoval::empty_text,
         IndexRule::every_relationship, LiteralForm::standard},
        {"sqlserver", "Sqlserver", CommentForm::extended_property, CommentRemoval::empty_text,
         IndexRule::every_relationship, LiteralForm::national_with_continuations},
    };
    for (const Case& c : cases) {
        const Dialect& d = *find_dialect(c.key);
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.comments, c.comments) << c.key;
        EXPECT_EQ(d.comment_removal, c.comment_removal) << c.key;
        EXPECT_EQ(d.indexes, c.indexes) << c.key;
        EXPECT_EQ(d.literals, c.literals) << c.key;
    }
}

TEST(Registry, ScriptFileName) {
    using namespace std::string_view_literals;
    const std::string dots = "it holds a \"..\" part, which would lead out of the dialect folder";
    struct Case {
        std::string_view in;
        std::string name;
        std::string refused;
    };
    // Either name or refused is filled. A part is refused only when it is ".." as a whole, so
    // "..b" and "c.." stay. The last cases fix which reason wins: NUL comes before the slash, and
    // the slash before the dots. Blanks at the ends are kept, and a sigma that ends a word takes
    // its final form.
    const Case cases[] = {
        {"Customer", "customer.sql", ""},
        {"Sales Order", "sales order.sql", ""},
        {" Lead-Time ", " lead-time .sql", ""},
        {"STRASSE", "strasse.sql", ""},
        {"ΣΟΦΟΣ", "σοφος.sql", ""},
        {"Order/Line", "order/line.sql", ""},
        {"a/..b/c..", "a/..b/c...sql", ""},
        {"./x", "./x.sql", ""},
        {"../x", "", dots},
        {"a/../x", "", dots},
        {"a/..", "", dots},
        {"..", "", dots},
        {"/x", "", "it begins with a slash"},
        {"/..", "", "it begins with a slash"},
        {"a\0b"sv, "", "it holds a NUL character"},
        {"/a\0b"sv, "", "it holds a NUL character"},
    };
    for (const Case& c : cases) {
        const ScriptFileName got = script_file_name(c.in);
        EXPECT_EQ(got.name, c.name) << c.in;
        EXPECT_EQ(got.refused, c.refused) << c.in;
    }
}

}  // namespace
}  // namespace morvane::generators

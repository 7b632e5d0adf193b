/*
 * Feeds YAML text to read_type_standard and checks what comes of it: a parsed standard, an error
 * printed with its place, or the column types resolved from the result. The expected standard is
 * written out in full and compared whole, so a wrong place fails as surely as a wrong type. In the
 * last test the parsed text goes on to a ColumnTypes for one dialect and release, whose resolve
 * then gives the type of one attribute. The rules stand in the tables and the loops under them
 * only apply them.
 */
#include "generators/type_standard.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"
#include "generators/registry.hpp"
#include "yaml/loader.hpp"

namespace morvane::generators {
namespace {

constexpr std::string_view k_file = "standards/types.yml";

// The result of the lookup is dereferenced directly, so each key passed in must be one that
// find_dialect knows.
const Dialect& dialect(std::string_view key) {
    return *find_dialect(key);
}

TEST(TypeStandard, ReadsEachFormWithItsDialectReleaseAndPlace) {
    const TypeStandard got = read_type_standard(
        "types:\n"
        "  text:\n"
        "    oracle: VARCHAR2({length} CHAR)\n"
        "    otherwise:\n"
        "      oracle: CLOB\n"
        "  boolean:\n"
        "    oracle: NUMBER(1)\n"
        "    oracle 23ai: BOOLEAN\n",
        std::string(k_file));
    const Dialect* oracle = &dialect("oracle");
    // The forms of one logical type lie in a single list in the order of the text. CLOB stands
    // beside VARCHAR2 there, and the last member, true, is what tells that it came from under
    // otherwise. A key without a release, such as "oracle", leaves the release string empty.
    const TypeStandard want{std::string(k_file),
                            {{"text",
                              {2, 3},
                              {{oracle, "", "VARCHAR2({length} CHAR)", {3, 13}, false},
                               {oracle, "", "CLOB", {5, 15}, true}}},
                             {"boolean",
                              {6, 3},
                              {{oracle, "", "NUMBER(1)", {7, 13}, false},
                               {oracle, "23ai", "BOOLEAN", {8, 18}, false}}}}};
    EXPECT_EQ(got, want);
    // An empty document and a types key without a value both give a standard with no types instead
    // of an error.
    EXPECT_EQ(read_type_standard("", std::string(k_file)).types.size(), 0u);
    EXPECT_EQ(read_type_standard("types:\n", std::string(k_file)).types.size(), 0u);
}

TEST(TypeStandard, RefusesWhatItCannotUseAtItsPlace) {
    struct Case {
        std::string_view text;
        std::string_view want;  // the error as printed
    };
    // The place in each message is that of the offending part. A bad key is reported where the key
    // starts, as 3:5 for "postgresql", and a bad type where its value starts, as 3:15 after
    // "postgres: ". A missing value has no start, so its place is just behind the colon, 3:14. The
    // unclosed flow mapping is reported at 2:1, where the input ends, and names the place it was
    // opened as well.
    const Case cases[] = {
        {"- text\n",
         "standards/types.yml:1:1: the document must be a mapping with the key types at its top "
         "level, not a list"},
        {"type:\n  text: {postgres: TEXT}\n",
         "standards/types.yml:1:1: unknown key \"type\"; the file holds the logical types under "
         "types"},
        {"types: [text]\n",
         "standards/types.yml:1:8: types is a list, not a mapping; write each logical type under "
         "it with its type per dialect"},
        {"types:\n  text: TEXT\n",
         "standards/types.yml:2:9: the logical type \"text\" is the text \"TEXT\", not a mapping; "
         "write one \"dialect: type\" line per dialect under it"},
        {"types:\n  text:\n    postgresql: TEXT\n",
         "standards/types.yml:3:5: \"postgresql\" is not a dialect key; did you mean "
         "\"postgres\"?"},
        {"types:\n  text:\n    oracle 24ai: TEXT\n",
         "standards/types.yml:3:5: \"24ai\" is not a release of oracle; the releases are 11g, 12c, "
         "12.1, 12.2, 18c, 19c, 21c, 23ai, 26ai"},
        {"types:\n  text:\n    snowflake 2024: TEXT\n",
         "standards/types.yml:3:5: snowflake runs one release for every account, so its key takes "
         "none: write snowflake"},
        {"types:\n  text:\n    postgres:\n",
         "standards/types.yml:3:14: the type of postgres is an empty value, not the text of a "
         "column type"},
        {"types:\n  text:\n    postgres: VARCHAR({len})\n    otherwise: {postgres: TEXT}\n",
         "standards/types.yml:3:15: the type \"VARCHAR({len})\" holds {len} is not a placeholder; "
         "the placeholders are {length}, {precision} and {scale}"},
        {"types:\n  text:\n    postgres: VARCHAR({length)\n",
         "standards/types.yml:3:15: the type \"VARCHAR({length)\" holds a { without its }"},
        {"types:\n  text:\n    postgres: VARCHAR({length})\n",
         "standards/types.yml:3:15: the type \"VARCHAR({length})\" reads {length}; give the type "
         "of attributes without it under otherwise: postgres"},
        {"types:\n  text:\n    postgres: TEXT\n    otherwise:\n      postgres: VARCHAR({length})\n",
         "standards/types.yml:5:17: an otherwise type is for attributes that give no length, so "
         "it cannot hold {length}"},
        {"types:\n  text:\n    otherwise: TEXT\n",
         "standards/types.yml:3:16: otherwise is the text \"TEXT\", not a mapping; write one "
         "\"dialect: type\" line per dialect under it"},
        {"types:\n  text: {postgres: [TEXT]}\n",
         "standards/types.yml:2:20: the type of postgres is a list, not the text of a column type"},
        {"types: {text: {postgres: 'a: b'\n",
         "standards/types.yml:2:1: did not find expected ',' or '}' (while parsing a flow mapping "
         "starting at line 1, column 15)"},
    };
    for (const Case& c : cases) {
        // When the text is accepted, control reaches ADD_FAILURE, which records the failure
        // without throwing or returning, so the remaining cases still run. Only Error is caught
        // here; an exception of another type leaves the loop and ends the test.
        try {
            read_type_standard(c.text, std::string(k_file));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(format_error(e), c.want) << c.text;
        }
    }
}

TEST(TypeStandard, GivesEachAttributeItsTypeAtTheTargetRelease) {
    // One parsed standard serves all the cases: every ColumnTypes built in the loop is given the
    // same shared pointer to const.
    const auto standard = std::make_shared<const TypeStandard>(
        read_type_standard("types:\n"
                           "  text:\n"
                           "    oracle: VARCHAR2({length} CHAR)\n"
                           "    postgres: VARCHAR({length})\n"
                           "    otherwise: {oracle: VARCHAR2(4000 CHAR), postgres: TEXT}\n"
                           "  decimal:\n"
                           "    postgres: NUMERIC({precision},{scale})\n"
                           "    otherwise: {postgres: NUMERIC}\n"
                           "  boolean:\n"
                           "    oracle: NUMBER(1)\n"
                           "    oracle 23ai: BOOLEAN\n"
                           "    postgres: BOOLEAN\n"
                           "  json:\n"
                           "    oracle 21c: JSON\n",
                           std::string(k_file)));
    // Lengths, precisions and scales go through the YAML loader, not make_text, so that a row can
    // tell the plain 100 from the quoted '100', which the cases below treat differently.
    const auto value = [](std::string_view yaml) { return yaml::load(yaml); };
    struct Case {
        std::string_view dialect;
        std::string_view release;
        std::string_view type;
        std::string_view length = "";
        std::string_view precision = "";
        std::string_view scale = "";
        std::string_view want = "";  // empty: the standard gives none
    };
    // The form with the latest release not after the target wins: 26ai takes the 23ai form
    // BOOLEAN, while 19c falls back to the form without a release, NUMBER(1). For json the only
    // form starts at 21c, so 19c gets none. When a placeholder of the main form has no value, the
    // otherwise type is used, with one exception: a precision without a scale counts as scale 0,
    // so 12 alone gives NUMERIC(12,0). A scale without a precision gives plain NUMERIC.
    const Case cases[] = {
        {"oracle", "19c", "text", "100", "", "", "VARCHAR2(100 CHAR)"},
        {"oracle", "19c", "text", "", "", "", "VARCHAR2(4000 CHAR)"},
        // Not a whole number: the attribute gives no length.
        {"oracle", "19c", "text", "'100'", "", "", "VARCHAR2(4000 CHAR)"},
        {"oracle", "19c", "text", "0100", "", "", "VARCHAR2(4000 CHAR)"},
        {"oracle", "19c", "text", "-1", "", "", "VARCHAR2(4000 CHAR)"},
        {"postgres", "15", "text", "2", "", "", "VARCHAR(2)"},
        {"postgres", "15", "decimal", "", "12", "2", "NUMERIC(12,2)"},
        {"postgres", "15", "decimal", "", "12", "", "NUMERIC(12,0)"},
        {"postgres", "15", "decimal", "", "", "2", "NUMERIC"},
        {"postgres", "15", "decimal", "", "", "", "NUMERIC"},
        {"oracle", "19c", "boolean", "", "", "", "NUMBER(1)"},
        {"oracle", "23ai", "boolean", "", "", "", "BOOLEAN"},
        {"oracle", "26ai", "boolean", "", "", "", "BOOLEAN"},
        {"oracle", "19c", "json"},
        {"oracle", "21c", "json", "", "", "", "JSON"},
        {"oracle", "19c", "decimal"},
        {"oracle", "19c", "money"},
        {"snowflake", "", "text"},
    };
    for (const Case& c : cases) {
        const Dialect& d = dialect(c.dialect);
        // A row for a dialect without releases leaves the release empty. parse_version has no
        // result for an empty name, so dereferencing it would be undefined; such rows pass a
        // default Version instead.
        const ColumnTypes types(standard, d,
                                c.release.empty() ? Version{} : *parse_version(c.release));
        parser::Attribute a{.name = yaml::Value::make_text("a"),
                            .type = yaml::Value::make_text(std::string(c.type))};
        // Each of the three members is set only when the row gives text for it. An attribute that
        // states no length is thus one whose length was left untouched, not one holding an empty
        // value.
        if (!c.length.empty())
            a.length = value(c.length);
        if (!c.precision.empty())
            a.precision = value(c.precision);
        if (!c.scale.empty())
            a.scale = value(c.scale);
        const std::optional<ColumnTypes::Resolved> got = types.resolve(a);
        // No result is turned into the empty text, which is how a row says that the standard gives
        // no type.
        EXPECT_EQ(got ? got->type : "", c.want)
            << c.dialect << " " << c.release << " " << c.type << " " << c.length << " "
            << c.precision << " " << c.scale;
    }
}

}  // namespace
}  // namespace morvane::generators

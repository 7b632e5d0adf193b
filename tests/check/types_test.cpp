/*
 * Checks what check_models finds when models are held against a type standard and the limits of
 * four databases. The tests build small YAML models as text; report() turns a Project into
 * Settings, parses the models, runs the check and returns the formatted findings as one string,
 * which is compared whole or cut down to one line. The positions in the expected texts follow from
 * the layout of the standard and of the YAML that the helpers build, so a space or line added
 * there moves them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/project_check.hpp"
#include "generators/registry.hpp"
#include "parser/model_parser.hpp"

namespace morvane::check {
namespace {

// A type standard as a DBA writes it, with a form of each kind of size.
constexpr std::string_view k_standard = R"(types:
  identifier:
    oracle: NUMBER(19)
    snowflake: NUMBER(19,0)
    postgres: BIGINT
    sqlserver: BIGINT
  text:
    oracle: VARCHAR2({length} CHAR)
    snowflake: VARCHAR({length})
    postgres: VARCHAR({length})
    sqlserver: NVARCHAR({length})
    otherwise:
      oracle: VARCHAR2(4000 CHAR)
      snowflake: VARCHAR
      postgres: TEXT
      sqlserver: NVARCHAR(MAX)
  integer:
    oracle: NUMBER(10)
    snowflake: NUMBER(10,0)
    postgres: INTEGER
    sqlserver: INT
  decimal:
    oracle: NUMBER({precision},{scale})
    snowflake: NUMBER({precision},{scale})
    postgres: NUMERIC({precision},{scale})
    sqlserver: DECIMAL({precision},{scale})
    otherwise:
      oracle: NUMBER
      snowflake: NUMBER(38,10)
      postgres: NUMERIC
      sqlserver: DECIMAL(38,10)
  moment:
    oracle: TIMESTAMP(12)
    snowflake: TIMESTAMP_TZ(9)
    postgres: TIMESTAMP(9) WITH TIME ZONE
    sqlserver: DATETIMEOFFSET(7)
  flag:
    oracle: BOOLEAN
    snowflake: BOOLEAN
    postgres: BOOLEAN
    sqlserver: BIT
  document:
    oracle 21c: JSON
    postgres: JSONB
    snowflake: XVARIANT
)";

// The tests fill this by position, as in {{"postgres"}, {}, false}, so the order of the fields
// matters. A dialect without an entry in releases is checked at its default release, 19c for
// Oracle.
struct Project {
    std::vector<std::string_view> dialects;
    std::vector<std::pair<std::string_view, std::string_view>> releases = {};
    bool standard = true;
    bool standard_findings = false;  // those about standards/types.yml are shown
};

std::string report(const Project& project, const std::vector<std::string>& models) {
    Settings s;
    for (std::string_view key : project.dialects)
        s.dialects.push_back(generators::find_dialect(key));
    for (const auto& [key, release] : project.releases)
        s.targets.set(*generators::find_dialect(key), release);
    if (project.standard) {
        // Findings about the standard carry the name given here as their file, and the filter
        // below compares against it, so the two have to stay the same.
        s.types = std::make_shared<const generators::TypeStandard>(
            generators::read_type_standard(k_standard, "standards/types.yml"));
    }
    std::vector<ModelFile> files;
    // Models are named by position, so the second one in a call is models/m1.yaml.
    for (std::size_t i = 0; i < models.size(); ++i)
        files.push_back({"models/m" + std::to_string(i) + ".yaml", parser::parse_text(models[i])});
    std::string out;
    for (const Finding& f : check_models(s, files)) {
        // The standard holds entries that are findings in themselves, such as TIMESTAMP(12) for
        // Oracle. They would turn up in tests about models too, so they are left out unless the
        // project asks for them.
        if (project.standard_findings || f.file != "standards/types.yml")
            out += format_finding(f) + "\n";
    }
    return out;
}

// Line 4 of models/m0.yaml onward: the attribute under test, after the key ID.
std::string entity(std::string_view attribute) {
    // The opening brace falls on column 5, which puts the value of type at column 21 when the name
    // is one letter long.
    return "entity: T\nattributes:\n  - {name: id, type: identifier, primary_key: true}\n  - " +
           std::string(attribute) + "\n";
}

// What the databases take of each attribute's type at its dialect's target release, found at the
// value that is out of range.
TEST(TypeCheck, SizesOutsideWhatTheDatabaseTakes) {
    // One size can be a warning or an error. For Snowflake, 16,777,217 is over the smaller limit
    // only and warns, while 134,217,729 is over the larger one and is an error.
    struct Case {
        Project project;
        std::string_view attribute;  // line 4
        // Only the first finding goes without the prefix; a second one repeats it in full, since
        // line4 collects complete lines.
        std::string want;            // the findings about line 4, after "models/m0.yaml:4:"
    };
    // The column is that of the value at fault: 35 for a length after type: text, 41 for a
    // precision after type: decimal, and 51 or 52 for a scale after a precision of one digit or
    // two. Limits are tried at the edge, as PostgreSQL takes 10,485,760 and refuses 10,485,761.
    // Dialects whose type reads the same share a finding, as NUMBER(39,2) does for Oracle and
    // Snowflake.
    const Case cases[] = {
        {{{"oracle", "postgres"}}, "{name: a, type: text, length: 4000}", ""},
        {{{"oracle"}},
         "{name: a, type: text, length: 4001}",
         "35: error: VARCHAR2(4001 CHAR) takes a length of at most 4,000 with MAX_STRING_SIZE = "
         "STANDARD, the default [oracle]\n"},
        {{{"sqlserver"}},
         "{name: a, type: text, length: 4001}",
         "35: error: NVARCHAR(4001) takes a length of at most 4,000 [sqlserver]\n"},
        {{{"postgres"}}, "{name: a, type: text, length: 10485760}", ""},
        {{{"postgres"}},
         "{name: a, type: text, length: 10485761}",
         "35: error: VARCHAR(10485761) takes a length of at most 10,485,760 [postgres]\n"},
        {{{"snowflake"}},
         "{name: a, type: text, length: 134217729}",
         "35: error: VARCHAR(134217729) takes a length of at most 134,217,728 [snowflake]\n"},
        {{{"snowflake"}},
         "{name: a, type: text, length: 16777217}",
         "35: warning: VARCHAR(16777217): accounts without the larger limits of 2025 take at most "
         "16,777,216 [snowflake]\n"},
        {{{"oracle", "snowflake", "sqlserver"}},
         "{name: a, type: decimal, precision: 39, scale: 2}",
         "41: error: NUMBER(39,2) takes a precision of at most 38 [oracle, snowflake]\n"
         "models/m0.yaml:4:41: error: DECIMAL(39,2) takes a precision of at most 38 [sqlserver]\n"},
        {{{"postgres"}},
         "{name: a, type: decimal, precision: 1001, scale: 2}",
         "41: error: NUMERIC(1001,2) takes a precision of at most 1,000 [postgres]\n"},
        // A scale over the precision: Oracle takes it, and PostgreSQL from 15 on.
        {{{"oracle", "postgres"}}, "{name: a, type: decimal, precision: 5, scale: 7}", ""},
        {{{"postgres", "sqlserver"}, {{"postgres", "14"}}},
         "{name: a, type: decimal, precision: 5, scale: 7}",
         "51: error: NUMERIC(5,7) takes a scale of at most its precision, 5 [postgres]\n"
         "models/m0.yaml:4:51: error: DECIMAL(5,7) takes a scale of at most its precision, 5 "
         "[sqlserver]\n"},
        {{{"snowflake"}},
         "{name: a, type: decimal, precision: 38, scale: 38}",
         "52: error: NUMBER(38,38) takes a scale from 0 to 37 [snowflake]\n"},
        // The values themselves, whatever the dialect.
        {{{"postgres"}},
         "{name: a, type: text, length: '12'}",
         "35: error: 'length' is the text \"12\", not a whole number of at least 1\n"},
        {{{"postgres"}},
         "{name: a, type: text, length: 0}",
         "35: error: 'length' is the number 0, not a whole number of at least 1\n"},
        {{{"postgres"}},
         "{name: a, type: decimal, precision: 10, scale: -1}",
         "52: error: 'scale' is the number -1, not a whole number of at least 0\n"},
        {{{"postgres"}},
         "{name: a, type: integer, length: 10}",
         "38: warning: the type integer of standards/types.yml reads no 'length', so the column "
         "type does not depend on it\n"},
        {{{"postgres"}},
         "{name: a, type: decimal, scale: 2}",
         "21: warning: the type decimal reads precision and scale, which the attribute does not "
         "all give, so the column takes the otherwise type NUMERIC\n"},
        {{{"postgres"}},
         "{name: a, type: texte}",
         "21: error: the type \"texte\" is not one of the types of standards/types.yml: "
         "identifier, text, integer, decimal, moment, flag and document; did you mean "
         "\"text\"?\n"},
        // Without a standard, as before: sizes are read by no script.
        {{{"postgres"}, {}, false},
         "{name: a, type: decimal, precision: 12}",
         "21: warning: the type \"decimal\" is not one of identifier, text, boolean, integer, date "
         "and datetime, so the column gets each dialect's text type\n"
         "models/m0.yaml:4:41: warning: no script reads 'precision' without a type standard, "
         "standards/types.yml: the column type does not depend on it\n"},
    };
    for (const Case& c : cases) {
        const std::string got = report(c.project, {entity(c.attribute)});
        std::string line4;
        // Relies on report() ending each finding with a newline. Without one, find would return
        // npos, end would wrap to 0 and at would go back to the start, so the loop would not
        // finish.
        for (std::size_t at = 0; at < got.size();) {
            const std::size_t end = got.find('\n', at) + 1;
            // The view is taken of got itself. got.substr would make a temporary string, and line
            // would point into it after it is gone.
            const std::string_view line = std::string_view(got).substr(at, end - at);
            if (line.starts_with("models/m0.yaml:4:"))
                line4 += line;
            at = end;
        }
        const std::string want = c.want.empty() ? "" : "models/m0.yaml:4:" + c.want;
        EXPECT_EQ(line4, want) << c.attribute;
    }
}

// What the standard gives the selected dialects, found in its own file once.
TEST(TypeCheck, TheStandardItselfAtTheTargetRelease) {
    const std::string model = entity("{name: a, type: text}");
    // The entry oracle 21c: JSON is for a release later than 19c, so document is left without a
    // type for Oracle. A missing type is placed at the logical type's name, 42:3, and a type that
    // does not fit at its value.
    EXPECT_EQ(report({{"oracle"}, {}, true, true}, {model}),
              "standards/types.yml:33:13: error: TIMESTAMP(12) takes a size of at most 9 [oracle]\n"
              "standards/types.yml:38:13: error: BOOLEAN is a type of Oracle from 23ai on, and "
              "the scripts are for an older release [oracle]\n"
              "standards/types.yml:42:3: error: the logical type document has no type for oracle "
              "at the release that the scripts are for, 19c; give one without a release "
              "[oracle]\n");
    // At 23ai the 21c entry applies and BOOLEAN exists, so two of the three findings go. The size
    // 12 is over 9 at either release.
    EXPECT_EQ(report({{"oracle"}, {{"oracle", "23ai"}}, true, true}, {model}),
              "standards/types.yml:33:13: error: TIMESTAMP(12) takes a size of at most 9 "
              "[oracle]\n");
    // PostgreSQL cuts a fraction of more than 6 digits with a warning.
    EXPECT_EQ(report({{"postgres", "snowflake", "sqlserver"}, {}, true, true}, {model}),
              "standards/types.yml:35:15: warning: TIMESTAMP(9) WITH TIME ZONE: the database "
              "cuts a size over 6 to 6 [postgres]\n"
              "standards/types.yml:42:3: error: the logical type document has no type for "
              "sqlserver; give one [sqlserver]\n"
              "standards/types.yml:45:16: warning: XVARIANT is not a type that the check knows "
              "of Snowflake, so its sizes are not checked [snowflake]\n");
}

// A table's columns and descriptions against each dialect's limits, with a standard or without.
TEST(TypeCheck, TablesAndCommentsWithinTheDatabasesLimits) {
    // The attributes have no type. The 1,601 of them below bring only findings about their number,
    // even with the standard, so a missing type is no finding of its own. With n = 0 the key
    // attributes has an empty value.
    const auto attributes = [](std::size_t n) {
        std::string out = "entity: T\nattributes:\n";
        for (std::size_t i = 0; i < n; ++i)
            out += "  - {name: c" + std::to_string(i) + "}\n";
        return out;
    };
    const Project all{{"oracle", "snowflake", "postgres", "sqlserver"}};
    const Project without{{"oracle", "snowflake", "postgres", "sqlserver"}, {}, false};
    // PostgreSQL is not in the brackets because it accepts a table without columns.
    EXPECT_EQ(report(all, {attributes(0)}),
              "models/m0.yaml:1:9: error: the entity has no attributes, but a table needs at "
              "least one column [oracle, snowflake, sqlserver]\n");
    // Exactly 1,000 still fits. One more is an error for Oracle alone, as SQL Server takes 1,024
    // and PostgreSQL 1,600; Snowflake gets no finding even at 1,601.
    EXPECT_EQ(report(without, {attributes(1000)}), "");
    EXPECT_EQ(report(without, {attributes(1001)}),
              "models/m0.yaml:1:9: error: the entity has 1,001 attributes, but a table takes "
              "1,000 columns at most [oracle]\n");
    // PostgreSQL refused a table of 1,601 columns: "tables can have at most 1600 columns".
    EXPECT_EQ(report(all, {attributes(1601)}),
              "models/m0.yaml:1:9: error: the entity has 1,601 attributes, but a table takes "
              "1,000 columns at most [oracle]\n"
              "models/m0.yaml:1:9: error: the entity has 1,601 attributes, but a table takes "
              "1,600 columns at most [postgres]\n"
              "models/m0.yaml:1:9: error: the entity has 1,601 attributes, but a table takes "
              "1,024 columns at most [sqlserver]\n");

    // Oracle's comment holds 4,000 bytes; SQL Server's property 7,500 bytes of UTF-16.
    const std::string ae = "\xc3\x84";  // two bytes of UTF-8, two of UTF-16
    // Each database counts bytes in its own encoding. The 4,001 letters x are 4,001 bytes of UTF-8
    // but 8,002 of UTF-16. The 3,751 letters of both_over take two bytes in either, 7,502 in all,
    // which is over both limits.
    std::string oracle_over(4001, 'x'), both_over;
    for (int i = 0; i < 3751; ++i)
        both_over += ae;
    const auto described = [](const std::string& table, const std::string& column) {
        return "entity: T\ndescription: \"" + table +
               "\"\nattributes:\n  - {name: a, description: \"" + column + "\"}\n";
    };
    // A text of exactly the limit passes, here and for the 3,750 letters, or 7,500 bytes, below.
    // Each runs with its own dialect only, since 4,000 letters would be 8,000 bytes of UTF-16 and
    // too long for SQL Server.
    EXPECT_EQ(report({{"oracle"}, {}, false}, {described(std::string(4000, 'x'), "y")}), "");
    EXPECT_EQ(report({{"sqlserver"}, {}, false}, {described("x", std::string(3750, 'y'))}), "");
    EXPECT_EQ(report(without, {described(oracle_over, both_over)}),
              "models/m0.yaml:2:14: error: the description is 4,001 bytes long, over the 4,000 "
              "that a comment holds (the COMMENTS column of ALL_TAB_COMMENTS and "
              "ALL_COL_COMMENTS is VARCHAR2(4000)) [oracle]\n"
              "models/m0.yaml:2:14: error: the description is 8,002 bytes long in UTF-16, over "
              "the 7,500 that a comment holds (sp_addextendedproperty: the size of @value can't "
              "be more than 7,500 bytes) [sqlserver]\n"
              "models/m0.yaml:4:28: error: the description is 7,502 bytes long, over the 4,000 "
              "that a comment holds (the COMMENTS column of ALL_TAB_COMMENTS and "
              "ALL_COL_COMMENTS is VARCHAR2(4000)) [oracle]\n"
              "models/m0.yaml:4:28: error: the description is 7,502 bytes long in UTF-16, over "
              "the 7,500 that a comment holds (sp_addextendedproperty: the size of @value can't "
              "be more than 7,500 bytes) [sqlserver]\n");
}

// A foreign key whose column's type differs from the referenced one's, in each dialect's types.
TEST(TypeCheck, ForeignKeysBetweenDifferentTypes) {
    const std::string country =
        "entity: Country\nattributes:\n"
        "  - {name: code, type: text, length: 2, primary_key: true}\n";
    const auto customer = [](std::string_view type) {
        return "entity: Customer\nattributes:\n  - {name: id, type: identifier, primary_key: "
               "true}\n"
               "  - {name: country, " +
               std::string(type) +
               "}\nrelationships:\n  - {entity: Country, source_attribute: country, "
               "target_attribute: code}\n";
    };
    const Project all{{"oracle", "snowflake", "postgres", "sqlserver"}};
    EXPECT_EQ(report(all, {country, customer("type: text, length: 2")}), "");
    // Lengths 3 and 2 differ in each dialect but weigh differently: a warning where the database
    // converts the values, an error where SQL Server refuses the key. Snowflake and PostgreSQL
    // share a finding because both write VARCHAR(3) and VARCHAR(2), while Oracle's VARCHAR2 reads
    // differently and gets its own.
    EXPECT_EQ(report(all, {country, customer("type: text, length: 3")}),
              "models/m1.yaml:6:41: warning: the column COUNTRY is VARCHAR2(3 CHAR), but "
              "COUNTRY.CODE, which it refers to, is VARCHAR2(2 CHAR): the database converts the "
              "values to compare them [oracle]\n"
              "models/m1.yaml:6:41: warning: the column COUNTRY is VARCHAR(3), but COUNTRY.CODE, "
              "which it refers to, is VARCHAR(2): the database converts the values to compare "
              "them [snowflake, postgres]\n"
              "models/m1.yaml:6:41: error: the column COUNTRY is NVARCHAR(3), but COUNTRY.CODE, "
              "which it refers to, is NVARCHAR(2): the database refuses the foreign key; give "
              "both attributes one type and size [sqlserver]\n");
    // PostgreSQL refused text referencing bigint: "incompatible types".
    EXPECT_EQ(report({{"postgres"}, {}, false},
                     {"entity: Country\nattributes:\n"
                      "  - {name: code, type: identifier, primary_key: true}\n",
                      customer("type: text")}),
              "models/m1.yaml:6:41: error: the column COUNTRY is TEXT, but COUNTRY.CODE, which it "
              "refers to, is BIGINT: the database refuses the foreign key; give both attributes "
              "one type and size [postgres]\n");
}

}  // namespace
}  // namespace morvane::check

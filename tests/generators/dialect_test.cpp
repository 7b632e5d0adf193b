/*
 * Checks each dialect's answers to three questions: which physical type a logical type name
 * becomes, which kind a physical type belongs to, and whether converting one physical type to
 * another widens, narrows or is impossible. The conversion and kind tests take their dialects from
 * the registry, by key or by walking the full list. The type table tests use the dialect constants
 * directly and share a helper that adds the same set of unrecognised inputs to each expected
 * table. The tests share no mutable state, so they can run in any order.
 */
#include "generators/dialect.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/registry.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"

namespace morvane::generators {
namespace {

TEST(Dialect, ConversionsBetweenTypes) {
    // The views point at string literals, which live for the whole program, so the table needs no
    // owned strings.
    struct Case {
        std::string_view dialect;
        std::string_view from;
        std::string_view to;
        Conversion want;
    };
    // Direction matters, so many pairs appear both ways round: DATE to TIMESTAMP widens, while
    // TIMESTAMP to DATE narrows. A pair with no cast gives none in both directions, as BOOLEAN and
    // BIGINT do in postgres.
    const Case cases[] = {
        {"postgres", "INTEGER", "BIGINT", Conversion::widening},
        {"postgres", "BIGINT", "INTEGER", Conversion::narrowing},
        {"postgres", "BIGINT", "TEXT", Conversion::widening},
        {"postgres", "TEXT", "BIGINT", Conversion::narrowing},
        {"postgres", "DATE", "TIMESTAMP", Conversion::widening},
        {"postgres", "TIMESTAMP", "DATE", Conversion::narrowing},
        {"postgres", "TIMESTAMP", "TEXT", Conversion::widening},
        {"postgres", "BOOLEAN", "INTEGER", Conversion::widening},
        {"postgres", "INTEGER", "BOOLEAN", Conversion::narrowing},
        // pg_cast has no cast between boolean and bigint, nor between dates and numbers.
        {"postgres", "BOOLEAN", "BIGINT", Conversion::none},
        {"postgres", "BIGINT", "BOOLEAN", Conversion::none},
        {"postgres", "DATE", "BIGINT", Conversion::none},
        {"postgres", "BOOLEAN", "TIMESTAMP", Conversion::none},
        {"sqlserver", "BIT", "BIGINT", Conversion::widening},
        {"sqlserver", "DATETIME2", "INT", Conversion::none},
        {"sqlserver", "VARCHAR(255)", "DATE", Conversion::narrowing},
        // NUMBER(1) holds a digit; NUMBER holds 38.
        {"oracle", "NUMBER(1)", "NUMBER", Conversion::widening},
        {"oracle", "NUMBER", "NUMBER(1)", Conversion::narrowing},
        {"oracle", "NUMBER", "VARCHAR2(255)", Conversion::widening},
        // Snowflake's INTEGER is its NUMBER.
        {"snowflake", "INTEGER", "NUMBER", Conversion::widening},
        {"snowflake", "NUMBER", "INTEGER", Conversion::widening},
        {"snowflake", "BOOLEAN", "NUMBER", Conversion::widening},
        // Nothing is known of a type outside the map and the rules.
        {"postgres", "TEXT", "GEOMETRY", Conversion::narrowing},
        {"postgres", "GEOMETRY", "TEXT", Conversion::narrowing},
    };
    for (const Case& c : cases) {
        // The lookup result is dereferenced unchecked, so every key in the table must be
        // registered. EXPECT_EQ lets the loop go on after a mismatch, and the message names the
        // failing row.
        EXPECT_EQ(conversion(*find_dialect(c.dialect), c.from, c.to), c.want)
            << c.dialect << ": " << c.from << " to " << c.to;
    }
}

TEST(Dialect, EveryTypeOfEveryMapHasItsKind) {
    for (const Dialect& d : dialects()) {
        // The lookup gets only the physical name, so two entries of one map that share a name must
        // also share a kind.
        for (const TypeName& t : d.types)
            EXPECT_EQ(type_kind(d, t.physical), t.kind) << d.key << " " << t.physical;
        EXPECT_EQ(type_kind(d, d.default_type), TypeKind::text) << d.key;
        // An unknown type has no kind, yet conversion still answers for it: the table above
        // expects narrowing between TEXT and GEOMETRY.
        EXPECT_EQ(type_kind(d, "GEOMETRY"), std::nullopt) << d.key;
    }
}

// Copies the characters into an owned string before building the value.
yaml::Value txt(std::string_view s) {
    return yaml::Value::make_text(std::string(s));
}

void expect_type_table(const Dialect& dialect,
                       const std::vector<std::pair<yaml::Value, std::string_view>>& cases) {
    // Prints only the scalar on failure, so a text "5" and an integer 5 would look the same in the
    // output.
    for (const auto& [type, want] : cases)
        EXPECT_EQ(physical_type(dialect, type), want) << type.scalar;
}

// The names that no dialect knows; each falls back to the dialect's text type.
std::vector<std::pair<yaml::Value, std::string_view>> with_defaults(
    std::vector<std::pair<yaml::Value, std::string_view>> known, std::string_view fallback) {
    // A value whose kind is integer rather than text, to show that a non-text node also gets the
    // fallback.
    yaml::Value five;
    five.kind = yaml::Kind::integer;
    five.scalar = "5";
    // Matching is exact: "Integer" differs from the known "integer" only by case and "text " only
    // by a trailing space, yet both must miss. The empty text and the default-constructed value
    // cover input with no usable name.
    for (const yaml::Value& v : {txt("Integer"), txt("TEXT"), txt("DATE"), txt("text "),
                                 txt("timestamp"), txt("uuid"), txt(""), yaml::Value{}, five}) {
        known.emplace_back(v, fallback);
    }
    // The list was taken by value, so the rows were appended to this function's own copy.
    return known;
}

// Both date and datetime expect the same string as the fallback here, and identifier and integer
// share NUMBER.
TEST(OracleDialect, TypeTable) {
    expect_type_table(k_oracle, with_defaults({{txt("identifier"), "NUMBER"},
                                               {txt("text"), "VARCHAR2(255)"},
                                               {txt("boolean"), "NUMBER(1)"},
                                               {txt("integer"), "NUMBER"},
                                               {txt("date"), "VARCHAR2(255)"},
                                               {txt("datetime"), "VARCHAR2(255)"}},
                                              "VARCHAR2(255)"));
}

// Identifier and integer give different names, NUMBER and INTEGER, which the conversion table
// treats as widening in both directions.
TEST(SnowflakeDialect, TypeTable) {
    expect_type_table(k_snowflake, with_defaults({{txt("identifier"), "NUMBER"},
                                                  {txt("text"), "VARCHAR(255)"},
                                                  {txt("boolean"), "BOOLEAN"},
                                                  {txt("integer"), "INTEGER"},
                                                  {txt("date"), "DATE"},
                                                  {txt("datetime"), "TIMESTAMP_NTZ"}},
                                                 "VARCHAR(255)"));
}

// The input "TEXT" yields TEXT through the fallback, not because it matches the logical name
// "text".
TEST(PostgresDialect, TypeTable) {
    expect_type_table(k_postgres, with_defaults({{txt("identifier"), "BIGINT"},
                                                 {txt("text"), "TEXT"},
                                                 {txt("boolean"), "BOOLEAN"},
                                                 {txt("integer"), "INTEGER"},
                                                 {txt("date"), "DATE"},
                                                 {txt("datetime"), "TIMESTAMP"}},
                                                "TEXT"));
}

// Identifier and integer differ in width here, BIGINT against INT, so swapping the two rows would
// fail.
TEST(SqlServerDialect, TypeTable) {
    expect_type_table(k_sqlserver, with_defaults({{txt("identifier"), "BIGINT"},
                                                  {txt("text"), "VARCHAR(255)"},
                                                  {txt("boolean"), "BIT"},
                                                  {txt("integer"), "INT"},
                                                  {txt("date"), "DATE"},
                                                  {txt("datetime"), "DATETIME2"}},
                                                 "VARCHAR(255)"));
}

}  // namespace
}  // namespace morvane::generators

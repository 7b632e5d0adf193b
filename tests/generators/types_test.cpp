/*
 * Checks how releases and the texts of physical types are read, and what is concluded from pairs
 * of types. Versions come first, since the registry's releases and the since marks of its type
 * rules must all parse to be compared. Next come the shapes that type_shape takes from a type's
 * text, then the two judgements on a pair: whether one type converts to another, and whether a
 * column of one may reference a key of the other. Each test is a table and a loop, and a failing
 * row prints its own types.
 */
#include "generators/types.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "generators/dialect.hpp"
#include "generators/registry.hpp"

namespace morvane::generators {
namespace {

// Each key in the tables must be registered, because the pointer from find_dialect is dereferenced
// as it comes.
const Dialect& dialect(std::string_view key) {
    return *find_dialect(key);
}

TEST(Types, ReleasesCompareByTheirNumbers) {
    struct Case {
        std::string_view name;
        std::optional<Version> want;
    };
    // A name starts with its number, may have one further number after a dot, and may end in
    // letters, which do not count: 23ai is {23, 0}. A missing second number reads as 0. Letters in
    // front, a dot with nothing behind it, a third number or a blank inside make the whole name
    // unreadable.
    const Case cases[] = {
        {"19c", Version{19, 0}},    {"12.2", Version{12, 2}}, {"23ai", Version{23, 0}},
        {"2019", Version{2019, 0}}, {"9.6", Version{9, 6}},   {"", std::nullopt},
        {"c19", std::nullopt},      {"12.", std::nullopt},    {"12.2.1", std::nullopt},
        {"19 c", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_version(c.name), c.want) << c.name;
    // 12c, the first release of 12, comes before 12.2, whose names are longer.
    EXPECT_LT(*parse_version("12c"), *parse_version("12.2"));
    // From here the registry itself is under test, so a dialect added there is covered without a
    // new row.
    for (const Dialect& d : dialects()) {
        for (std::string_view r : d.releases)
            EXPECT_TRUE(parse_version(r)) << d.key << " " << r;
        // A dialect has either both releases and a default among them, or neither.
        EXPECT_EQ(d.releases.empty(), d.default_release.empty()) << d.key;
        if (!d.releases.empty())
            EXPECT_TRUE(release_version(d, d.default_release)) << d.key;
        for (const TypeRule& r : d.type_rules) {
            // An empty since is allowed and skipped. Any other must resolve as a release of the
            // rule's own dialect, not merely parse as a version.
            if (!r.since.empty())
                EXPECT_TRUE(release_version(d, r.since)) << d.key << " " << r.name;
        }
    }
}

TEST(Types, ShapesOfPhysicalTypes) {
    using Unit = TypeShape::Unit;
    struct Case {
        std::string_view dialect;
        std::string_view type;
        std::string_view name;  // empty: the text is not a type at all
        bool known = true;      // the rules hold the name
        bool well_formed = true;
        std::uint64_t size = 0;
        // Optional, so that a type written without a scale differs from one with scale 0, and
        // signed, because NUMBER(5,-2) has scale -2.
        std::optional<std::int64_t> scale = std::nullopt;
        Unit unit = Unit::none;
        bool max = false;
    };
    // The name comes out in capitals, with runs of blanks reduced to one and the parentheses taken
    // out, even from the middle: TIMESTAMP(6) WITH TIME ZONE gives the name TIMESTAMP WITH TIME
    // ZONE and size 6. A known name with arguments that its rule does not take still has a shape,
    // but one that is not well formed; MAX suits NVARCHAR and not NCHAR. Unbalanced parentheses or
    // a missing name give no shape at all.
    const Case cases[] = {
        {"oracle", "VARCHAR2(100 CHAR)", "VARCHAR2", true, true, 100, {}, Unit::characters},
        {"oracle", "varchar2( 20  byte )", "VARCHAR2", true, true, 20, {}, Unit::bytes},
        {"oracle", "NUMBER(12, 2)", "NUMBER", true, true, 12, 2},
        {"oracle", "NUMBER(5,-2)", "NUMBER", true, true, 5, -2},
        {"oracle", "TIMESTAMP(6) WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE", true, true, 6},
        {"oracle", "INTERVAL DAY(0) TO SECOND(0)", "INTERVAL DAY TO SECOND"},
        {"oracle", "DATE", "DATE"},
        {"oracle", "VARCHAR2(100 CHARS)", "VARCHAR2", true, false},
        {"oracle", "NUMBER(1,2,3)", "NUMBER", true, false},
        {"oracle", "XMLTYPE", "XMLTYPE", false},
        {"sqlserver", "NVARCHAR(MAX)", "NVARCHAR", true, true, 0, {}, Unit::none, true},
        {"sqlserver", "NCHAR(MAX)", "NCHAR", true, false},
        {"sqlserver", "NVARCHAR(10 CHAR)", "NVARCHAR", true, false},
        {"postgres", "double  precision", "DOUBLE PRECISION"},
        {"postgres", "TIMESTAMP(3)", "TIMESTAMP", true, true, 3},
        {"postgres", "VARCHAR(x)", "VARCHAR", true, false},
        {"postgres", "VARCHAR(10", ""},
        {"postgres", "VARCHAR10)", ""},
        {"postgres", "(10)", ""},
    };
    for (const Case& c : cases) {
        const std::optional<TypeShape> s = type_shape(dialect(c.dialect), c.type);
        if (c.name.empty()) {
            EXPECT_FALSE(s) << c.type;
            continue;
        }
        // Fatal, because the lines after it dereference the shape.
        ASSERT_TRUE(s) << c.type;
        EXPECT_EQ(s->name, c.name) << c.type;
        EXPECT_EQ(s->rule != nullptr, c.known) << c.type;
        // A shape without a rule is compared no further. The XMLTYPE row leaves well_formed at its
        // default of true, which says nothing about the result.
        if (!c.known)
            continue;
        EXPECT_EQ(s->well_formed, c.well_formed) << c.type;
        // The size, scale, unit and max of an ill-formed type are left open, so rows such as
        // NUMBER(1,2,3) do not state them.
        if (!c.well_formed)
            continue;
        EXPECT_EQ(s->size, c.size) << c.type;
        EXPECT_EQ(s->scale, c.scale) << c.type;
        EXPECT_EQ(s->unit, c.unit) << c.type;
        EXPECT_EQ(s->max, c.max) << c.type;
    }
}

// The types of a type standard convert by their kinds and their sizes.
TEST(Types, ConversionsBetweenSizedTypes) {
    struct Case {
        std::string_view dialect;
        std::string_view from;
        std::string_view to;
        Conversion want;
        // Rows that leave this out expect false, and it is checked for them too. A conversion can
        // widen and still be false here, as from VARCHAR(20) to TEXT.
        bool in_kind = false;  // widens_in_kind
    };
    // Decimals are judged by the digits on both sides of the point. NUMERIC(10,2) has 8 before it;
    // NUMERIC(12,4) also has 8 and more behind, so it widens, while NUMERIC(10,3) has only 7 and
    // narrows. NUMERIC(12,2) has 10, enough for the 10 digits of the largest INTEGER but not for
    // the 19 of a BIGINT. In Oracle, 100 characters may need 400 bytes, so VARCHAR2(255) is too
    // short for them and VARCHAR2(400 BYTE) is just enough.
    const Case cases[] = {
        {"postgres", "VARCHAR(10)", "VARCHAR(20)", Conversion::widening, true},
        {"postgres", "VARCHAR(20)", "VARCHAR(10)", Conversion::narrowing},
        {"postgres", "VARCHAR(20)", "TEXT", Conversion::widening},
        {"postgres", "TEXT", "VARCHAR(20)", Conversion::narrowing},
        {"postgres", "NUMERIC(10,2)", "NUMERIC(12,2)", Conversion::widening, true},
        {"postgres", "NUMERIC(10,2)", "NUMERIC(12,4)", Conversion::widening},
        {"postgres", "NUMERIC(10,2)", "NUMERIC(10,3)", Conversion::narrowing},
        {"postgres", "NUMERIC(12,2)", "NUMERIC(10,2)", Conversion::narrowing},
        {"postgres", "INTEGER", "NUMERIC(12,2)", Conversion::widening},
        {"postgres", "BIGINT", "NUMERIC(12,2)", Conversion::narrowing},
        {"postgres", "SMALLINT", "BIGINT", Conversion::widening, true},
        {"postgres", "DATE", "TIMESTAMP(0)", Conversion::widening},
        {"postgres", "TIMESTAMP(6)", "TIMESTAMP(0)", Conversion::narrowing},
        {"postgres", "TIMESTAMP", "TIMESTAMP WITH TIME ZONE", Conversion::widening},
        {"postgres", "TIMESTAMP WITH TIME ZONE", "TIMESTAMP", Conversion::narrowing},
        {"postgres", "UUID", "TEXT", Conversion::widening},
        {"postgres", "TEXT", "UUID", Conversion::narrowing},
        {"postgres", "UUID", "BIGINT", Conversion::none},
        {"postgres", "DOUBLE PRECISION", "NUMERIC(12,2)", Conversion::narrowing},
        // A length in bytes holds a quarter of its characters in UTF-8 at worst.
        {"oracle", "VARCHAR2(255)", "VARCHAR2(255 CHAR)", Conversion::widening, true},
        {"oracle", "VARCHAR2(100 CHAR)", "VARCHAR2(255)", Conversion::narrowing},
        {"oracle", "VARCHAR2(100 CHAR)", "VARCHAR2(400 BYTE)", Conversion::widening, true},
        {"oracle", "VARCHAR2(255)", "CLOB", Conversion::widening},
        {"oracle", "NUMBER", "NUMBER(19)", Conversion::narrowing},
        {"oracle", "NUMBER(10)", "NUMBER", Conversion::widening, true},
        {"oracle", "NUMBER(10,2)", "NUMBER(12,2)", Conversion::widening, true},
        // Oracle's MODIFY and Snowflake's SET DATA TYPE keep a decimal's scale.
        {"oracle", "NUMBER(10,2)", "NUMBER(12,4)", Conversion::widening, false},
        {"oracle", "VARCHAR2(255)", "DATE", Conversion::narrowing},
        {"snowflake", "VARCHAR(10)", "VARCHAR(20)", Conversion::widening, true},
        {"snowflake", "NUMBER(10,2)", "NUMBER(12,2)", Conversion::widening, true},
        {"sqlserver", "NVARCHAR(100)", "NVARCHAR(MAX)", Conversion::widening, true},
        {"sqlserver", "NVARCHAR(MAX)", "NVARCHAR(100)", Conversion::narrowing},
        {"sqlserver", "DATETIME2(0)", "DATETIMEOFFSET(0)", Conversion::widening},
    };
    for (const Case& c : cases) {
        // The order of the arguments matters: swapping them turns a widening into a narrowing.
        EXPECT_EQ(conversion(dialect(c.dialect), c.from, c.to), c.want)
            << c.dialect << ": " << c.from << " to " << c.to;
        EXPECT_EQ(widens_in_kind(dialect(c.dialect), c.from, c.to), c.in_kind)
            << c.dialect << ": " << c.from << " to " << c.to;
    }
}

// What each database does with a foreign key between two types, as PostgreSQL 15 did with them:
// it took INTEGER referencing BIGINT and NUMERIC, VARCHAR referencing TEXT, DATE referencing
// TIMESTAMP, and refused TEXT referencing BIGINT, VARCHAR referencing UUID, DOUBLE PRECISION
// referencing INTEGER and BOOLEAN referencing INTEGER.
TEST(Types, ForeignKeysBetweenTypes) {
    struct Case {
        std::string_view dialect;
        std::string_view referencing;
        std::string_view referenced;
        KeyMatch want;
    };
    // A key match is not the same question as a conversion: TEXT to UUID is a narrowing above, yet
    // a VARCHAR column may not reference a UUID key here. The dialects differ as well. SQL Server
    // refuses even two lengths of NVARCHAR, where Oracle takes NUMBER(10) against NUMBER(19) and
    // Snowflake takes VARCHAR against NUMBER.
    const Case cases[] = {
        {"postgres", "BIGINT", "BIGINT", KeyMatch::same},
        {"postgres", "INTEGER", "BIGINT", KeyMatch::converts},
        {"postgres", "INTEGER", "NUMERIC(19)", KeyMatch::converts},
        {"postgres", "VARCHAR(10)", "TEXT", KeyMatch::converts},
        {"postgres", "DATE", "TIMESTAMP", KeyMatch::converts},
        {"postgres", "TEXT", "BIGINT", KeyMatch::refused},
        {"postgres", "VARCHAR(36)", "UUID", KeyMatch::refused},
        {"postgres", "DOUBLE PRECISION", "INTEGER", KeyMatch::refused},
        {"postgres", "BOOLEAN", "INTEGER", KeyMatch::refused},
        {"oracle", "NUMBER(10)", "NUMBER(19)", KeyMatch::converts},
        {"oracle", "VARCHAR2(255)", "NUMBER", KeyMatch::refused},
        {"sqlserver", "NVARCHAR(10)", "NVARCHAR(20)", KeyMatch::refused},
        {"sqlserver", "INT", "BIGINT", KeyMatch::refused},
        {"snowflake", "VARCHAR(255)", "NUMBER", KeyMatch::converts},
    };
    for (const Case& c : cases) {
        // The referencing column's type goes first and the type of the key it points to second.
        EXPECT_EQ(key_match(dialect(c.dialect), c.referencing, c.referenced), c.want)
            << c.dialect << ": " << c.referencing << " to " << c.referenced;
    }
}

}  // namespace
}  // namespace morvane::generators

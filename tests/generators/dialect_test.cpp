/*
 * Checks how the dialect code classifies column types and the conversions between them. One test
 * runs a hand-written table of type pairs through conversion; the other walks the registered
 * dialects and checks that type_kind agrees with their own type maps, so a newly registered
 * dialect is covered without an edit here.
 */
#include "generators/dialect.hpp"

#include <gtest/gtest.h>

#include "generators/registry.hpp"

namespace morvane::generators {
namespace {

TEST(Dialect, ConversionsBetweenTypes) {
    struct Case {
        std::string_view dialect;
        std::string_view from;
        std::string_view to;
        Conversion want;
    };
    // Direction matters: postgres INTEGER to BIGINT widens and the reverse narrows. The dialect
    // matters too: BIT to BIGINT widens in sqlserver, while BOOLEAN to BIGINT in postgres is none.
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
        // Nothing is known of a type outside the map.
        {"postgres", "TEXT", "UUID", Conversion::narrowing},
        {"postgres", "UUID", "TEXT", Conversion::narrowing},
    };
    // Each row's dialect must be a key find_dialect knows, because its result is dereferenced
    // directly. EXPECT_EQ lets the loop go on after a mismatch, and the streamed text tells which
    // row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(conversion(*find_dialect(c.dialect), c.from, c.to), c.want)
            << c.dialect << ": " << c.from << " to " << c.to;
    }
}

TEST(Dialect, EveryTypeOfEveryMapHasItsKind) {
    // type_kind sees only the physical name, so entries sharing a name within one map must share a
    // kind.
    for (const Dialect& d : dialects()) {
        for (const TypeName& t : d.types)
            EXPECT_EQ(type_kind(d, t.physical), t.kind) << d.key << " " << t.physical;
        // A dialect's fallback type has to resolve to text.
        EXPECT_EQ(type_kind(d, d.default_type), TypeKind::text) << d.key;
        // An unmapped name gives an empty optional, so adding GEOMETRY to a map fails here.
        EXPECT_EQ(type_kind(d, "GEOMETRY"), std::nullopt) << d.key;
    }
}

}  // namespace
}  // namespace morvane::generators

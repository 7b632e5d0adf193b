#include "check/rules.hpp"

namespace morvane::check {

namespace {

constexpr std::uint8_t bits(Kind a) {
    return static_cast<std::uint8_t>(a);
}
constexpr std::uint8_t bits(Kind a, Kind b) {
    return bits(a) | bits(b);
}
constexpr std::uint8_t bits(Kind a, Kind b, Kind c) {
    return bits(a) | bits(b) | bits(c);
}

// PostgreSQL 15 documentation, CREATE INDEX and CREATE TABLE: an index takes its name from the
// schema's relations (tables, views, sequences, indexes), and a primary key makes an index of its
// own name; constraint names must differ within one table only (pg_constraint is unique on the
// table and the name). Tried on PostgreSQL 15: a foreign key may share the name of a table, an
// index or another table's foreign key, while a primary key named after a table fails with
// "relation ... already exists".
constexpr Namespace k_postgres[] = {
    {bits(Kind::table, Kind::primary_key, Kind::index), false},
    {bits(Kind::primary_key, Kind::foreign_key), true},
    {bits(Kind::column), true},
};

// Oracle Database 19c SQL Language Reference, "Database Object Names and Qualifiers", schema
// object namespaces: tables share one namespace with views, sequences and synonyms; indexes and
// constraints have a namespace each, per schema. A primary key creates a unique index of the
// constraint's name (CREATE TABLE, "using_index_clause"), so it takes a name among the indexes
// too.
constexpr Namespace k_oracle[] = {
    {bits(Kind::table), false},
    {bits(Kind::index, Kind::primary_key), false},
    {bits(Kind::primary_key, Kind::foreign_key), false},
    {bits(Kind::column), true},
};

// SQL Server 2022 documentation: CREATE TABLE, "constraint_name ... must be unique within the
// schema to which the table belongs", and tables and constraints are both rows of sys.objects,
// whose names are unique per schema; CREATE INDEX, "Index names must be unique within a table or
// view", and a primary key creates an index named after the constraint.
constexpr Namespace k_sqlserver[] = {
    {bits(Kind::table, Kind::primary_key, Kind::foreign_key), false},
    {bits(Kind::primary_key, Kind::index), true},
    {bits(Kind::column), true},
};

// Snowflake documentation, "Identifier requirements" and CREATE TABLE: tables (with views) are
// unique per schema; a constraint is addressed through its table (ALTER TABLE ... DROP
// CONSTRAINT), and standard tables have no indexes.
constexpr Namespace k_snowflake[] = {
    {bits(Kind::table), false},
    {bits(Kind::primary_key, Kind::foreign_key), true},
    {bits(Kind::column), true},
};

}  // namespace

const Rules& rules_of(const generators::Dialect& dialect) {
    // Limits: Oracle 19c SQL Language Reference, "Database Object Naming Rules" (128 bytes since
    // 12.2, 30 before); SQL Server, "Database identifiers" (128 characters); Snowflake,
    // "Identifier requirements" (255 characters, unquoted ones of A-Z, 0-9, _ and $ only);
    // PostgreSQL 15, "Identifiers and Key Words" (cut to NAMEDATALEN - 1 = 63 bytes, and only
    // A-Z folded to lower case).
    static const Rules oracle{.key = "oracle",
                              .namespaces = k_oracle,
                              .max_length = 128,
                              .unit = Unit::bytes,
                              .old_max_bytes = 30,
                              .old_releases = "Oracle before 12.2",
                              .starts_with_letter = true};
    static const Rules snowflake{.key = "snowflake",
                                 .namespaces = k_snowflake,
                                 .max_length = 255,
                                 .unit = Unit::characters,
                                 .ascii_only = true,
                                 .enforces_keys = false,
                                 .creates_indexes = false};
    static const Rules postgres{
        .key = "postgres", .namespaces = k_postgres, .cut_bytes = 63, .folds_ascii_only = true};
    static const Rules sqlserver{
        .key = "sqlserver", .namespaces = k_sqlserver, .max_length = 128, .unit = Unit::characters};
    static const Rules none{};
    for (const Rules* r : {&oracle, &snowflake, &postgres, &sqlserver}) {
        if (r->key == dialect.key)
            return *r;
    }
    return none;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::table:
            return "table";
        case Kind::column:
            return "column";
        case Kind::primary_key:
            return "primary key";
        case Kind::foreign_key:
            return "foreign key";
        case Kind::index:
            return "index";
    }
    return "name";
}

}  // namespace morvane::check

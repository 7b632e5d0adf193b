#include "generators/postgres.hpp"

namespace morvane::generators {

namespace {

constexpr TypeName k_types[] = {
    {"identifier", "BIGINT", TypeKind::big_integer},
    {"text", "TEXT", TypeKind::text},
    {"boolean", "BOOLEAN", TypeKind::boolean},
    {"integer", "INTEGER", TypeKind::integer},
    {"date", "DATE", TypeKind::date},
    {"datetime", "TIMESTAMP", TypeKind::timestamp},
};

// pg_cast has casts between boolean and integer only, none from or to bigint.
constexpr KindPair k_missing_conversions[] = {
    {TypeKind::boolean, TypeKind::big_integer},
    {TypeKind::big_integer, TypeKind::boolean},
};

// The words that PostgreSQL 15.18 reports as reserved, or reserved but allowed as function and
// type names, which are no table or column names either:
//   SELECT upper(word) FROM pg_get_keywords() WHERE catcode IN ('R', 'T') ORDER BY 1;
// clang-format off
constexpr std::string_view k_reserved[] = {
    "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC", "AUTHORIZATION",
    "BINARY", "BOTH", "CASE", "CAST", "CHECK", "COLLATE", "COLLATION", "COLUMN", "CONCURRENTLY",
    "CONSTRAINT", "CREATE", "CROSS", "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE",
    "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DEFERRABLE",
    "DESC", "DISTINCT", "DO", "ELSE", "END", "EXCEPT", "FALSE", "FETCH", "FOR", "FOREIGN", "FREEZE",
    "FROM", "FULL", "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT",
    "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCALTIME",
    "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET", "ON", "ONLY", "OR", "ORDER",
    "OUTER", "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES", "RETURNING", "RIGHT", "SELECT",
    "SESSION_USER", "SIMILAR", "SOME", "SYMMETRIC", "TABLE", "TABLESAMPLE", "THEN", "TO",
    "TRAILING", "TRUE", "UNION", "UNIQUE", "USER", "USING", "VARIADIC", "VERBOSE", "WHEN", "WHERE",
    "WINDOW", "WITH",
};
// clang-format on

// PostgreSQL 15 documentation, CREATE INDEX and CREATE TABLE: an index takes its name from the
// schema's relations (tables, views, sequences, indexes), and a primary key makes an index of its
// own name; constraint names must differ within one table only (pg_constraint is unique on the
// table and the name). Tried on PostgreSQL 15: a foreign key may share the name of a table, an
// index or another table's foreign key, while a primary key named after a table fails with
// "relation ... already exists". "Identifiers and Key Words": letters beyond A-Z may stand
// unquoted, but only A-Z are folded to lower case. A unique key makes an index of its own name too;
// a check constraint is a constraint of its table, and a default has no name.
constexpr Namespace k_namespaces[] = {
    {kinds(ObjectKind::table, ObjectKind::primary_key, ObjectKind::index, ObjectKind::unique_key),
     false},
    {kinds(ObjectKind::primary_key, ObjectKind::foreign_key, ObjectKind::unique_key,
           ObjectKind::check),
     true},
    {kinds(ObjectKind::column), true},
};

// PostgreSQL 15 documentation, CREATE TABLE, "REFERENCES": every referential action of the
// standard. RESTRICT is checked at once, NO ACTION at the end of the statement.
constexpr DeleteRuleForm k_delete_rules[] = {
    {DeleteRule::no_action, " ON DELETE NO ACTION"},
    {DeleteRule::restrict, " ON DELETE RESTRICT"},
    {DeleteRule::cascade, " ON DELETE CASCADE"},
    {DeleteRule::set_null, " ON DELETE SET NULL"},
    {DeleteRule::set_default, " ON DELETE SET DEFAULT"},
};

// PostgreSQL 15 documentation, "Data Types": varchar(n) and char(n) take at most 10485760
// (CREATE TABLE refuses more: "length for type varchar cannot exceed 10485760"), numeric at most
// 1000 digits, and from 15 on a scale outside 0 to the precision; times keep up to 6 digits of a
// second (a larger fraction is cut to 6 with a warning).
constexpr TypeRule k_rules[] = {
    {.name = "VARCHAR",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 10485760},
    {.name = "CHARACTER VARYING",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 10485760},
    {.name = "CHAR", .kind = TypeKind::text, .parameters = TypeParameters::length, .max = 10485760},
    {.name = "CHARACTER",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 10485760},
    {.name = "TEXT", .kind = TypeKind::text},
    {.name = "NUMERIC",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 1000,
     .min_scale = 0,
     .max_scale = 1000,
     .scale_free_from = "15"},
    {.name = "DECIMAL",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 1000,
     .min_scale = 0,
     .max_scale = 1000,
     .scale_free_from = "15"},
    {.name = "SMALLINT", .kind = TypeKind::small_integer},
    {.name = "INTEGER", .kind = TypeKind::integer},
    {.name = "INT", .kind = TypeKind::integer},
    {.name = "BIGINT", .kind = TypeKind::big_integer},
    {.name = "REAL", .kind = TypeKind::floating},
    {.name = "DOUBLE PRECISION", .kind = TypeKind::floating},
    {.name = "FLOAT", .kind = TypeKind::floating, .parameters = TypeParameters::size, .max = 53},
    {.name = "BOOLEAN", .kind = TypeKind::boolean},
    {.name = "DATE", .kind = TypeKind::date},
    {.name = "TIMESTAMP",
     .kind = TypeKind::timestamp,
     .parameters = TypeParameters::size,
     .max = 6,
     .over_max_reduced = true},
    {.name = "TIMESTAMP WITHOUT TIME ZONE",
     .kind = TypeKind::timestamp,
     .parameters = TypeParameters::size,
     .max = 6,
     .over_max_reduced = true},
    {.name = "TIMESTAMP WITH TIME ZONE",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 6,
     .over_max_reduced = true},
    {.name = "TIMESTAMPTZ",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 6,
     .over_max_reduced = true},
    {.name = "TIME",
     .kind = TypeKind::time,
     .parameters = TypeParameters::size,
     .max = 6,
     .over_max_reduced = true},
    {.name = "TIME WITHOUT TIME ZONE",
     .kind = TypeKind::time,
     .parameters = TypeParameters::size,
     .max = 6,
     .over_max_reduced = true},
    {.name = "UUID", .kind = TypeKind::uuid},
    {.name = "JSON", .kind = TypeKind::json},
    {.name = "JSONB", .kind = TypeKind::json},
    {.name = "BYTEA", .kind = TypeKind::binary},
};

constexpr std::string_view k_releases[] = {"9.6", "10", "11", "12", "13",
                                           "14",  "15", "16", "17", "18"};

}  // namespace

// LOCALTIMESTAMP is the moment without a time zone that a TIMESTAMP holds.
// Identity columns from release 10 on; ALTER COLUMN adds and drops them.
// Names are at most 63 bytes (NAMEDATALEN - 1); a longer one is cut to that length, with a notice
// only, so two long names can end up the same.
constinit const Dialect k_postgres{
    .key = "postgres",
    .title = "Postgres",
    .types = k_types,
    .default_type = "TEXT",
    .comments = CommentForm::comment_on,
    .comment_removal = CommentRemoval::empty_text,
    .indexes = IndexRule::every_relationship,
    .literals = LiteralForm::standard,
    .reserved_words = k_reserved,
    .identifier_limit = {63, LengthUnit::bytes, OverLimit::truncated},
    .namespaces = k_namespaces,
    .other_letters = OtherLetters::not_folded,
    // The lexer takes every byte above 127 as a letter, so marks are part of a name.
    .marks_unquoted = true,
    .delete_rules = k_delete_rules,
    .releases = k_releases,
    .default_release = "15",
    .type_rules = k_rules,
    // PostgreSQL 10 release notes: identity columns.
    .identity_from = "10",
    // "PostgreSQL Limits": 1600 columns per table ("tables can have at most 1600 columns"); a
    // table may have none, which the standard does not allow (CREATE TABLE, "Compatibility").
    .max_columns = 1600,
    .allows_no_columns = true,
    // A comment is a text, of up to 1 GB like any field.
    .max_comment_bytes = 0,
    // "Key columns ... are of incompatible types": the types need a common operator family.
    .key_types = KeyTypes::same_family,
    .type_changes = TypeChangeRule::in_place,
    .missing_conversions = k_missing_conversions,
    .column_changes = ColumnChangeForm::alter_type_using,
    .drop_index = DropIndexForm::by_name,
    .primary_key_leaves_not_null = true,
    .altered_column_must_be_unused = false,
};

}  // namespace morvane::generators

#include "generators/snowflake.hpp"

namespace morvane::generators {

namespace {

// INTEGER is a synonym of NUMBER(38,0), the type that NUMBER stands for.
constexpr TypeName k_types[] = {
    {"identifier", "NUMBER", TypeKind::number}, {"text", "VARCHAR(255)", TypeKind::text},
    {"boolean", "BOOLEAN", TypeKind::boolean},  {"integer", "INTEGER", TypeKind::number},
    {"date", "DATE", TypeKind::date},           {"datetime", "TIMESTAMP_NTZ", TypeKind::timestamp},
};

// The keywords of "Reserved & limited keywords" in the Snowflake documentation's SQL reference
// (the list as published in 2024; the documentation has no version numbers): those reserved by
// ANSI, by Snowflake, and the limited ones that cannot name a column or a table.
// clang-format off
constexpr std::string_view k_reserved[] = {
    "ACCOUNT", "ALL", "ALTER", "AND", "ANY", "AS", "BETWEEN", "BY", "CASE", "CAST", "CHECK",
    "COLUMN", "CONNECT", "CONNECTION", "CONSTRAINT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DATABASE", "DELETE", "DISTINCT", "DROP",
    "ELSE", "EXISTS", "FALSE", "FOLLOWING", "FOR", "FROM", "FULL", "GRANT", "GROUP", "GSCLUSTER",
    "HAVING", "ILIKE", "IN", "INCREMENT", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "ISSUE",
    "JOIN", "LATERAL", "LEFT", "LIKE", "LOCALTIME", "LOCALTIMESTAMP", "MINUS", "NATURAL", "NOT",
    "NULL", "OF", "ON", "OR", "ORDER", "ORGANIZATION", "QUALIFY", "REGEXP", "REVOKE", "RIGHT",
    "RLIKE", "ROW", "ROWS", "SAMPLE", "SCHEMA", "SELECT", "SET", "SOME", "START", "TABLE",
    "TABLESAMPLE", "THEN", "TO", "TRIGGER", "TRUE", "TRY_CAST", "UNION", "UNIQUE", "UPDATE",
    "USING", "VALUES", "VIEW", "WHEN", "WHENEVER", "WHERE", "WINDOW", "WITH",
};
// clang-format on

// Snowflake documentation, "Identifier requirements": unquoted names hold A-Z, 0-9, _ and $ only,
// and tables (with views) are unique per schema; CREATE TABLE: a constraint is addressed through
// its table (ALTER TABLE ... DROP CONSTRAINT), and "Constraints": primary and foreign keys are
// recorded, not enforced.
constexpr Namespace k_namespaces[] = {
    {kinds(ObjectKind::table), false},
    {kinds(ObjectKind::primary_key, ObjectKind::foreign_key, ObjectKind::unique_key,
           ObjectKind::check),
     true},
    {kinds(ObjectKind::column), true},
};

// Snowflake documentation, "CREATE | ALTER TABLE ... CONSTRAINT": a foreign key takes ON DELETE
// with every action of the standard, and on a standard table records it without applying it.
constexpr DeleteRuleForm k_delete_rules[] = {
    {DeleteRule::no_action, " ON DELETE NO ACTION"},
    {DeleteRule::restrict, " ON DELETE RESTRICT"},
    {DeleteRule::cascade, " ON DELETE CASCADE"},
    {DeleteRule::set_null, " ON DELETE SET NULL"},
    {DeleteRule::set_default, " ON DELETE SET DEFAULT"},
};

// Snowflake documentation, "Summary of data types" and "String & binary data types": VARCHAR
// up to 134,217,728 (16,777,216 before the limits of 2025, and the length of a VARCHAR without
// one), BINARY up to 67,108,864 bytes (8,388,608 before), NUMBER of up to 38 digits with a scale
// of 0 to 37, times with up to 9 digits of a second. INTEGER and its synonyms are NUMBER(38,0).
constexpr TypeRule k_rules[] = {
    {.name = "VARCHAR",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 134217728,
     .older_max = 16777216,
     .older_note = "accounts without the larger limits of 2025 take at most 16,777,216"},
    {.name = "STRING",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 134217728,
     .older_max = 16777216,
     .older_note = "accounts without the larger limits of 2025 take at most 16,777,216"},
    {.name = "TEXT",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 134217728,
     .older_max = 16777216,
     .older_note = "accounts without the larger limits of 2025 take at most 16,777,216"},
    {.name = "CHAR",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 134217728},
    {.name = "NUMBER",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 38,
     .min_scale = 0,
     .max_scale = 37},
    {.name = "DECIMAL",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 38,
     .min_scale = 0,
     .max_scale = 37},
    {.name = "NUMERIC",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 38,
     .min_scale = 0,
     .max_scale = 37},
    {.name = "INTEGER", .kind = TypeKind::number},
    {.name = "INT", .kind = TypeKind::number},
    {.name = "BIGINT", .kind = TypeKind::number},
    {.name = "SMALLINT", .kind = TypeKind::number},
    {.name = "FLOAT", .kind = TypeKind::floating},
    {.name = "DOUBLE", .kind = TypeKind::floating},
    {.name = "REAL", .kind = TypeKind::floating},
    {.name = "BOOLEAN", .kind = TypeKind::boolean},
    {.name = "DATE", .kind = TypeKind::date},
    {.name = "TIME", .kind = TypeKind::time, .parameters = TypeParameters::size, .max = 9},
    {.name = "TIMESTAMP_NTZ",
     .kind = TypeKind::timestamp,
     .parameters = TypeParameters::size,
     .max = 9},
    {.name = "DATETIME", .kind = TypeKind::timestamp, .parameters = TypeParameters::size, .max = 9},
    {.name = "TIMESTAMP_TZ",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 9},
    {.name = "TIMESTAMP_LTZ",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 9},
    {.name = "BINARY",
     .kind = TypeKind::binary,
     .parameters = TypeParameters::length,
     .max = 67108864,
     .older_max = 8388608,
     .older_note = "accounts without the larger limits of 2025 take at most 8,388,608"},
    {.name = "VARBINARY",
     .kind = TypeKind::binary,
     .parameters = TypeParameters::length,
     .max = 67108864,
     .older_max = 8388608,
     .older_note = "accounts without the larger limits of 2025 take at most 8,388,608"},
    {.name = "VARIANT", .kind = TypeKind::json},
    {.name = "OBJECT", .kind = TypeKind::json},
};

}  // namespace

// "ALTER TABLE ... ALTER COLUMN": a default can be dropped, not added to an existing column nor
// changed. CURRENT_TIMESTAMP is a TIMESTAMP_LTZ, which the TIMESTAMP_NTZ columns take cast.
// IDENTITY (a synonym of AUTOINCREMENT) with start and step, CREATE TABLE's column options;
// ALTER COLUMN has no form that adds one to a column or removes it.
// Standard tables take no indexes (only hybrid tables do), and a backslash starts an escape
// sequence inside a string literal. COMMENT ON ... IS '' leaves an empty comment; ALTER TABLE's
// UNSET COMMENT removes one ("ALTER TABLE" and "ALTER TABLE ... ALTER COLUMN" in the SQL
// reference). SET DATA TYPE changes a column only within its type (a longer
// text, a number of more digits), never from one type to another.
constinit const Dialect k_snowflake{
    .key = "snowflake",
    .title = "Snowflake",
    .types = k_types,
    .default_type = "VARCHAR(255)",
    .comments = CommentForm::comment_on,
    .comment_removal = CommentRemoval::unset,
    .indexes = IndexRule::none,
    .literals = LiteralForm::backslash_escapes,
    .reserved_words = k_reserved,
    .identifier_limit = {255, LengthUnit::characters, OverLimit::refused},
    .namespaces = k_namespaces,
    .other_letters = OtherLetters::refused,
    .marks_unquoted = false,  // as any character beyond A-Z
    .enforces_keys = false,
    .identity_clause = " IDENTITY(1,1)",
    .identity_changes = IdentityChangeForm::none,
    .values = {.timestamp_tz_prefix = "TIMESTAMP_TZ ",
               .current_timestamp = "CAST(CURRENT_TIMESTAMP AS TIMESTAMP_NTZ)",
               .current_timestamp_tz = "CAST(CURRENT_TIMESTAMP AS TIMESTAMP_TZ)"},
    .default_changes = DefaultChangeForm::drop_only,
    .delete_rules = k_delete_rules,
    .type_rules = k_rules,
    // Snowflake documents no limit of columns per table, nor of a comment's length; CREATE TABLE
    // takes at least one column.
    .max_columns = 0,
    .allows_no_columns = false,
    .key_types = KeyTypes::unchecked,
    .type_changes = TypeChangeRule::in_place_widening,
    .column_changes = ColumnChangeForm::set_data_type,
    .drop_index = DropIndexForm::by_name,
    .primary_key_leaves_not_null = true,
    .altered_column_must_be_unused = false,
};

}  // namespace morvane::generators

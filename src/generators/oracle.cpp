#include "generators/oracle.hpp"

namespace morvane::generators {

namespace {

// date and datetime have no entry here and become text columns like any unknown type. NUMBER(1)
// holds a single digit, less than any integer type but more than a truth value.
constexpr TypeName k_types[] = {
    {"identifier", "NUMBER", TypeKind::number},
    {"text", "VARCHAR2(255)", TypeKind::text},
    {"boolean", "NUMBER(1)", TypeKind::integer},
    {"integer", "NUMBER", TypeKind::number},
};

// The table of reserved words in "Oracle SQL Reserved Words", an appendix of the Oracle Database
// SQL Language Reference, 19c. COLUMN_VALUE and NESTED_TABLE_ID are listed there as names that
// cannot be used for columns (the database uses them itself), and are kept here for that reason.
// clang-format off
constexpr std::string_view k_reserved[] = {
    "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR",
    "CHECK", "CLUSTER", "COLUMN", "COLUMN_VALUE", "COMMENT", "COMPRESS", "CONNECT", "CREATE",
    "CURRENT", "DATE", "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE",
    "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING", "IDENTIFIED",
    "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT", "INTEGER", "INTERSECT", "INTO",
    "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL", "MODE", "MODIFY",
    "NESTED_TABLE_ID", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE",
    "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PUBLIC", "RAW", "RENAME",
    "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE",
    "SIZE", "SMALLINT", "START", "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO",
    "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE", "USER", "VALIDATE", "VALUES", "VARCHAR",
    "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH",
};
// clang-format on

// Oracle Database 19c SQL Language Reference, "Database Object Names and Qualifiers": tables share
// one namespace with views, sequences and synonyms, and indexes and constraints have one each, per
// schema. A primary key creates a unique index of the constraint's name (CREATE TABLE,
// "using_index_clause"), so it takes a name among the indexes too. A name without quotes must
// begin with an alphabetic character. A unique key creates an index of its name as a primary key
// does. Defaults have no name.
constexpr Namespace k_namespaces[] = {
    {kinds(ObjectKind::table), false},
    {kinds(ObjectKind::index, ObjectKind::primary_key, ObjectKind::unique_key), false},
    {kinds(ObjectKind::primary_key, ObjectKind::foreign_key, ObjectKind::unique_key,
           ObjectKind::check),
     false},
    {kinds(ObjectKind::column), true},
};

// Oracle Database 19c SQL Language Reference, "constraint", references_clause: ON DELETE CASCADE
// or SET NULL only. Without a rule the database refuses to delete a row that others refer to,
// which is NO ACTION; nothing checks earlier than the end of the statement, as RESTRICT would.
constexpr DeleteRuleForm k_delete_rules[] = {
    {DeleteRule::no_action, ""},
    {DeleteRule::restrict, "",
     "Oracle has no ON DELETE RESTRICT: without a rule it refuses the delete as NO ACTION does, "
     "at the end of the statement"},
    {DeleteRule::cascade, " ON DELETE CASCADE"},
    {DeleteRule::set_null, " ON DELETE SET NULL"},
};

// Oracle Database 19c SQL Language Reference, "Data Types" (23ai for BOOLEAN, 21c for JSON):
// VARCHAR2 and RAW have the limits of MAX_STRING_SIZE = STANDARD, the default; NUMBER's scale
// may pass its precision. NUMBER(p) without a scale and the ANSI INTEGER are whole numbers, but
// all are NUMBER to the database.
constexpr TypeRule k_rules[] = {
    {.name = "VARCHAR2",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 4000,
     .takes_unit = true,
     .max_note = "with MAX_STRING_SIZE = STANDARD, the default"},
    {.name = "NVARCHAR2",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 2000,
     .max_note = "in the national character set AL16UTF16"},
    {.name = "CHAR",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 2000,
     .takes_unit = true},
    {.name = "NCHAR", .kind = TypeKind::text, .parameters = TypeParameters::length, .max = 1000},
    {.name = "CLOB", .kind = TypeKind::text},
    {.name = "NCLOB", .kind = TypeKind::text},
    {.name = "NUMBER",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 38,
     .min_scale = -84,
     .max_scale = 127,
     .scale_free_from = "11g"},
    {.name = "INTEGER", .kind = TypeKind::number},
    {.name = "SMALLINT", .kind = TypeKind::number},
    {.name = "FLOAT", .kind = TypeKind::floating, .parameters = TypeParameters::size, .max = 126},
    {.name = "BINARY_FLOAT", .kind = TypeKind::floating},
    {.name = "BINARY_DOUBLE", .kind = TypeKind::floating},
    {.name = "DATE", .kind = TypeKind::date},
    {.name = "TIMESTAMP",
     .kind = TypeKind::timestamp,
     .parameters = TypeParameters::size,
     .max = 9},
    {.name = "TIMESTAMP WITH TIME ZONE",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 9},
    {.name = "TIMESTAMP WITH LOCAL TIME ZONE",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 9},
    {.name = "INTERVAL DAY TO SECOND",
     .kind = TypeKind::time,
     .parameters = TypeParameters::unchecked},
    {.name = "RAW",
     .kind = TypeKind::binary,
     .parameters = TypeParameters::length,
     .max = 2000,
     .max_note = "with MAX_STRING_SIZE = STANDARD, the default"},
    {.name = "BLOB", .kind = TypeKind::binary},
    {.name = "BOOLEAN", .kind = TypeKind::boolean, .since = "23ai"},
    {.name = "JSON", .kind = TypeKind::json, .since = "21c"},
};

// The releases by the names that Oracle gives them; 12c is 12.1, the first of two.
constexpr std::string_view k_releases[] = {"11g", "12c", "12.1", "12.2", "18c",
                                           "19c", "21c", "23ai", "26ai"};

}  // namespace

// DEFAULT takes the date and timestamp literals (DATE '2024-01-31'; a TIMESTAMP literal with an
// offset is one WITH TIME ZONE); SYSDATE holds the time of day too, which TRUNC cuts. MODIFY c DEFAULT sets a default, DEFAULT NULL takes it away.
// Identity columns from release 12.1 on, one per table (ORA-30669); an existing column cannot be
// made one (ORA-30673), and MODIFY ... DROP IDENTITY makes one a plain column.
// Names are limited to 128 bytes from release 12.2 on (30 before). MODIFY changes the type of a
// column that holds rows only to a number of more digits (ORA-01439, ORA-01440); it refuses to set
// a nullability that the column has already (ORA-01442, ORA-01451); and the NOT NULL that a
// primary key gave its columns goes with it.
constinit const Dialect k_oracle{
    .key = "oracle",
    .title = "Oracle",
    .types = k_types,
    .default_type = "VARCHAR2(255)",
    .comments = CommentForm::comment_on,
    .comment_removal = CommentRemoval::empty_text,
    .indexes = IndexRule::unless_already_indexed,
    .literals = LiteralForm::standard,
    .reserved_words = k_reserved,
    .identifier_limit = {128, LengthUnit::bytes, OverLimit::refused},
    .namespaces = k_namespaces,
    // Nonquoted identifiers hold only alphanumeric characters of the database character set, "_",
    // "$" and "#".
    .marks_unquoted = false,
    .letter_first = true,
    .single_identity = true,
    .identity_changes = IdentityChangeForm::drop_only,
    .values = {.timestamp_tz_prefix = "TIMESTAMP ",
               .current_date = "TRUNC(SYSDATE)",
               .current_timestamp_tz = "SYSTIMESTAMP"},
    .default_changes = DefaultChangeForm::modify,
    .delete_rules = k_delete_rules,
    .older_limit = {30, LengthUnit::bytes, OverLimit::refused},
    .older_limit_until = "12.2",
    .releases = k_releases,
    .default_release = "19c",
    .type_rules = k_rules,
    // SQL Language Reference 12c Release 1, CREATE TABLE, "identity_clause".
    .identity_from = "12.1",
    // "Logical Database Limits": 1000, or 4096 from 23ai with MAX_COLUMNS = EXTENDED.
    .max_columns = 1000,
    .allows_no_columns = false,
    // The comments of ALL_TAB_COMMENTS and ALL_COL_COMMENTS are VARCHAR2(4000).
    .max_comment_bytes = 4000,
    .comment_limit_source =
        "the COMMENTS column of ALL_TAB_COMMENTS and ALL_COL_COMMENTS is "
        "VARCHAR2(4000)",
    // ORA-02267: column type incompatible with referenced column type.
    .key_types = KeyTypes::same_family,
    .type_changes = TypeChangeRule::in_place_widening,
    .column_changes = ColumnChangeForm::modify,
    .drop_index = DropIndexForm::by_name,
    .primary_key_leaves_not_null = false,
    .altered_column_must_be_unused = false,
};

}  // namespace morvane::generators

#include "generators/sqlserver.hpp"

namespace morvane::generators {

namespace {

constexpr TypeName k_types[] = {
    {"identifier", "BIGINT", TypeKind::big_integer},
    {"text", "VARCHAR(255)", TypeKind::text},
    {"boolean", "BIT", TypeKind::boolean},
    {"integer", "INT", TypeKind::integer},
    {"date", "DATE", TypeKind::date},
    {"datetime", "DATETIME2", TypeKind::timestamp},
};

// The table of Transact-SQL reserved keywords in "Reserved Keywords (Transact-SQL)" of the SQL
// Server 2022 documentation (not its ODBC or future keywords). Its two-word entry WITHIN GROUP
// cannot be an identifier and is left out.
// clang-format off
constexpr std::string_view k_reserved[] = {
    "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN",
    "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED",
    "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE",
    "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE",
    "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP",
    "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT",
    "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE",
    "FROM", "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY",
    "IDENTITYCOL", "IDENTITY_INSERT", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO",
    "IS", "JOIN", "KEY", "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK",
    "NONCLUSTERED", "NOT", "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE",
    "OPENQUERY", "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT",
    "PIVOT", "PLAN", "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR",
    "READ", "READTEXT", "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN",
    "REVERT", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA",
    "SECURITYAUDIT", "SELECT", "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE",
    "SEMANTICSIMILARITYTABLE", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS",
    "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION",
    "TRIGGER", "TRUNCATE", "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE",
    "UPDATETEXT", "USE", "USER", "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE",
    "WITH", "WRITETEXT",
};
// clang-format on

// SQL Server 2022 documentation: CREATE TABLE, "Constraint names must be unique within the schema
// to which the table belongs", and tables and constraints are both rows of sys.objects, whose
// names are unique per schema; CREATE INDEX, "Index names must be unique within a table or view",
// and a primary key creates an index named after the constraint, as does a unique key. Unique,
// check and default constraints are rows of sys.objects too.
constexpr Namespace k_namespaces[] = {
    {kinds(ObjectKind::table, ObjectKind::primary_key, ObjectKind::foreign_key,
           ObjectKind::unique_key, ObjectKind::check, ObjectKind::default_value),
     false},
    {kinds(ObjectKind::primary_key, ObjectKind::index, ObjectKind::unique_key), true},
    {kinds(ObjectKind::column), true},
};

// SQL Server 2022 documentation, CREATE TABLE: ON DELETE { NO ACTION | CASCADE | SET NULL | SET
// DEFAULT }; Transact-SQL's conformance notes: the RESTRICT rule is not supported. Its NO ACTION
// refuses the delete at the end of the statement.
constexpr DeleteRuleForm k_delete_rules[] = {
    {DeleteRule::no_action, " ON DELETE NO ACTION"},
    {DeleteRule::restrict, " ON DELETE NO ACTION",
     "SQL Server has no ON DELETE RESTRICT: the script writes NO ACTION, which refuses the delete "
     "as well, at the end of the statement"},
    {DeleteRule::cascade, " ON DELETE CASCADE"},
    {DeleteRule::set_null, " ON DELETE SET NULL"},
    {DeleteRule::set_default, " ON DELETE SET DEFAULT"},
};

// SQL Server 2022 documentation, "Data types (Transact-SQL)": char and varchar up to 8000 bytes,
// nchar and nvarchar up to 4000 byte-pairs, or max; decimal and numeric of 1 to 38 digits with a
// scale of 0 to the precision; time, datetime2 and datetimeoffset up to 7 digits of a second;
// json from 2025.
constexpr TypeRule k_rules[] = {
    {.name = "VARCHAR",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 8000,
     .takes_max = true},
    {.name = "NVARCHAR",
     .kind = TypeKind::text,
     .parameters = TypeParameters::length,
     .max = 4000,
     .takes_max = true},
    {.name = "CHAR", .kind = TypeKind::text, .parameters = TypeParameters::length, .max = 8000},
    {.name = "NCHAR", .kind = TypeKind::text, .parameters = TypeParameters::length, .max = 4000},
    {.name = "DECIMAL",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 38,
     .min_scale = 0,
     .max_scale = 38},
    {.name = "NUMERIC",
     .kind = TypeKind::number,
     .parameters = TypeParameters::precision_scale,
     .max = 38,
     .min_scale = 0,
     .max_scale = 38},
    {.name = "BIT", .kind = TypeKind::boolean},
    {.name = "TINYINT", .kind = TypeKind::small_integer},
    {.name = "SMALLINT", .kind = TypeKind::small_integer},
    {.name = "INT", .kind = TypeKind::integer},
    {.name = "BIGINT", .kind = TypeKind::big_integer},
    {.name = "REAL", .kind = TypeKind::floating},
    {.name = "FLOAT", .kind = TypeKind::floating, .parameters = TypeParameters::size, .max = 53},
    {.name = "DATE", .kind = TypeKind::date},
    {.name = "DATETIME", .kind = TypeKind::timestamp},
    {.name = "DATETIME2",
     .kind = TypeKind::timestamp,
     .parameters = TypeParameters::size,
     .max = 7},
    {.name = "DATETIMEOFFSET",
     .kind = TypeKind::timestamp_tz,
     .parameters = TypeParameters::size,
     .max = 7},
    {.name = "TIME", .kind = TypeKind::time, .parameters = TypeParameters::size, .max = 7},
    {.name = "UNIQUEIDENTIFIER", .kind = TypeKind::uuid},
    {.name = "VARBINARY",
     .kind = TypeKind::binary,
     .parameters = TypeParameters::length,
     .max = 8000,
     .takes_max = true},
    {.name = "BINARY", .kind = TypeKind::binary, .parameters = TypeParameters::length, .max = 8000},
    {.name = "JSON", .kind = TypeKind::json, .since = "2025"},
};

constexpr std::string_view k_releases[] = {"2012", "2014", "2016", "2017", "2019", "2022", "2025"};

}  // namespace

// T-SQL has no COMMENT statement: descriptions are the MS_Description extended property. Names are
// at most 128 UTF-16 code units (sysname is nvarchar(128), so a character beyond U+FFFF takes two).
// A default is a constraint of its own, named in CREATE TABLE and dropped by its name (ALTER TABLE
// ... ADD CONSTRAINT n DEFAULT v FOR c). BIT holds 1 and 0; T-SQL has no typed date literal, and a
// text in the ISO 8601 form with a T converts to a date and a DATETIME2 whatever the settings.
// IDENTITY (seed, increment), one column per table, which ALTER TABLE cannot add to a column or
// take from it. ALTER COLUMN converts a column's values in place, but not while an index or a key
// uses the column (Msg 5074), and index names belong to their table.
constinit const Dialect k_sqlserver{
    .key = "sqlserver",
    .title = "Sqlserver",
    .types = k_types,
    .default_type = "VARCHAR(255)",
    .comments = CommentForm::extended_property,
    .indexes = IndexRule::every_relationship,
    .literals = LiteralForm::national_with_continuations,
    .reserved_words = k_reserved,
    .identifier_limit = {128, LengthUnit::utf16_units, OverLimit::refused},
    .namespaces = k_namespaces,
    // Regular identifiers continue with letters of Unicode 3.2, decimal digits, "@", "$", "#"
    // and "_".
    .marks_unquoted = false,
    .identity_clause = " IDENTITY(1,1)",
    .single_identity = true,
    .identity_changes = IdentityChangeForm::none,
    .values = {.true_value = "1",
               .false_value = "0",
               .date_prefix = "",
               .timestamp_prefix = "",
               .timestamp_tz_prefix = "",
               .time_prefix = "",
               .time_separator = 'T',
               .current_date = "CAST(GETDATE() AS DATE)",
               .current_timestamp = "SYSDATETIME()",
               .current_timestamp_tz = "SYSDATETIMEOFFSET()"},
    .named_defaults = true,
    .default_changes = DefaultChangeForm::named_constraint,
    .delete_rules = k_delete_rules,
    .one_cascade_path = true,
    .releases = k_releases,
    .default_release = "2017",
    .type_rules = k_rules,
    // SQL Server's maximum capacities: 1,024 columns per table that is not wide.
    .max_columns = 1024,
    .allows_no_columns = false,
    .max_comment_bytes = 7500,
    .comment_in_utf16 = true,
    .comment_limit_source =
        "sp_addextendedproperty: the size of @value can't be more than 7,500 "
        "bytes",
    // Msg 1778 for another type, Msg 1753 for another length or scale.
    .key_types = KeyTypes::same_type,
    .type_changes = TypeChangeRule::in_place,
    .column_changes = ColumnChangeForm::alter_definition,
    .drop_index = DropIndexForm::on_table,
    .primary_key_leaves_not_null = true,
    .altered_column_must_be_unused = true,
};

}  // namespace morvane::generators

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "generators/table.hpp"
#include "yaml/value.hpp"

namespace morvane::generators {

// What a column of a type can hold, as far as changing the column to another type goes.
enum class TypeKind {
    boolean,
    integer,      // a whole number that fits in 32 bits
    big_integer,  // a whole number that fits in 64 bits
    number,       // a number of up to 38 digits
    text,
    date,
    timestamp,
};

// The dialect's text for one logical type, and what that type holds.
struct TypeName {
    std::string_view logical;
    std::string_view physical;
    TypeKind kind;
};

struct KindPair {
    TypeKind from;
    TypeKind to;
};

// What happens to the values of a column whose type changes from one kind to another.
enum class Conversion {
    widening,   // every value converts unchanged
    narrowing,  // a value that the new type cannot hold is cut or makes the change fail
    none,       // the database converts no value of the one to the other
};

// How the database changes the type of a column that holds rows.
enum class TypeChangeRule {
    in_place,  // ALTER converts the values wherever there is a conversion
    // ALTER only widens a number in place; any other change makes the column anew and copies the
    // values over with CAST.
    in_place_widening_numbers,
};

// How the statements that change a column's type or its nullability read.
enum class ColumnChangeForm {
    // ALTER COLUMN c TYPE t USING CAST(c AS t); ALTER COLUMN c SET / DROP NOT NULL
    alter_type_using,
    set_data_type,  // ALTER COLUMN c SET DATA TYPE t; ALTER COLUMN c SET / DROP NOT NULL
    modify,         // MODIFY c [t] NOT NULL / NULL: type and nullability in one statement
    // ALTER COLUMN c t NOT NULL / NULL: always the whole definition, since a column whose
    // nullability is left out becomes nullable.
    alter_definition,
};

enum class DropIndexForm {
    by_name,   // DROP INDEX ix
    on_table,  // DROP INDEX ix ON t: index names belong to their table
};

// How a script attaches a description to a table or a column.
enum class CommentForm {
    comment_on,         // COMMENT ON TABLE t IS '...'; COMMENT ON COLUMN t.c IS '...';
    extended_property,  // EXEC sys.sp_addextendedproperty ... MS_Description ...
};

// How a migration removes a comment of the comment_on form.
enum class CommentRemoval {
    // COMMENT ON ... IS '': the database keeps no empty comment (Oracle reads the text as null,
    // PostgreSQL drops a comment set to it).
    empty_text,
    // ALTER TABLE t UNSET COMMENT; ALTER TABLE t ALTER COLUMN c UNSET COMMENT: the empty text
    // would stay as a comment.
    unset,
};

// Which of a table's indexes, those of its relationships and its own, a script creates.
enum class IndexRule {
    every_relationship,
    none,  // the database creates no indexes on the tables the scripts make
    // Leaves out an index on the whole single-column primary key, or on a column that an earlier
    // index of the table covers: the database refuses a second index on the same column list.
    unless_already_indexed,
};

// How a description becomes a string literal.
enum class LiteralForm {
    standard,           // '...', a quote doubled; nothing else is special
    backslash_escapes,  // '...', a quote doubled and a backslash doubled
    // N'...', a quote doubled, and a backslash before a line break kept from being read as a line
    // continuation (which would drop both).
    national_with_continuations,
};

// What an identifier's length is counted in: UTF-8 bytes, Unicode characters (code points), or
// the UTF-16 code units of a database that keeps names as UTF-16, where a character beyond U+FFFF
// takes two.
enum class LengthUnit { bytes, characters, utf16_units };

// What the database does with a longer identifier.
enum class OverLimit { refused, truncated };

struct IdentifierLimit {
    std::size_t length = 0;
    LengthUnit unit = LengthUnit::bytes;
    OverLimit over = OverLimit::refused;
};

// The kinds of named object that the scripts create.
enum class ObjectKind : std::uint8_t {
    table = 1,
    column = 2,
    primary_key = 4,
    foreign_key = 8,
    index = 16,
    unique_key = 32,
    check = 64,
    default_value = 128,  // a named default (SQL Server's default constraint)
};

// Kinds whose names must all differ from each other, within one schema or within one table.
struct Namespace {
    std::uint8_t kinds = 0;  // ObjectKind bits
    bool per_table = false;
};

template <class... Kinds>
constexpr std::uint8_t kinds(Kinds... k) {
    return static_cast<std::uint8_t>((static_cast<std::uint8_t>(k) | ...));
}

// How a script writes one delete rule of a foreign key.
struct DeleteRuleForm {
    DeleteRule rule;
    // What follows REFERENCES t(c): " ON DELETE CASCADE" and the like, or empty where the
    // database's own behaviour without a rule is the one asked for.
    std::string_view clause;
    // Where the form is the closest the database has rather than the rule itself, why; the check
    // warns with it.
    std::string_view approximation = {};
};

// What the database makes of letters beyond A-Z in an unquoted name.
enum class OtherLetters {
    kept,
    refused,     // only A-Z may stand unquoted
    not_folded,  // taken, but only A-Z are folded to lower case, so the others must be quoted alike
};

// Everything that differs between the databases, as data: Statements, the check and the
// migrations read it. Adding a dialect is one more profile in the registry.
struct Dialect {
    std::string_view key;    // "oracle", ...: the output folder and the id part of its pages
    std::string_view title;  // the heading of its group of pages
    std::span<const TypeName> types;
    std::string_view default_type;  // for a type that is not in `types`, null or not text
    CommentForm comments = CommentForm::comment_on;
    CommentRemoval comment_removal = CommentRemoval::empty_text;
    IndexRule indexes = IndexRule::every_relationship;
    LiteralForm literals = LiteralForm::standard;
    // Upper case, sorted by byte value; unquoted names are compared without regard to ASCII case.
    std::span<const std::string_view> reserved_words;
    IdentifierLimit identifier_limit;
    // The namespaces that keep names apart: every dialect has one of tables per schema and one of
    // columns per table, and the others differ.
    std::span<const Namespace> namespaces;
    OtherLetters other_letters = OtherLetters::kept;
    bool letter_first = false;  // an unquoted name cannot begin with an underscore
    bool enforces_keys = true;  // a foreign key must refer to the primary key of its table
    // The delete rules that the database takes; a foreign key with another rule is written
    // without one, and the check reports it.
    std::span<const DeleteRuleForm> delete_rules = {};
    // The shorter limit of older releases that many sites still run, with their name; length 0
    // when there is none.
    IdentifierLimit older_limit{};
    std::string_view older_releases{};

    // Changing a deployed schema.
    TypeChangeRule type_changes = TypeChangeRule::in_place;
    // Beyond the pairs that no database converts (a date or a time to or from a number or a truth
    // value), the pairs that this one has no conversion for.
    std::span<const KindPair> missing_conversions = {};
    ColumnChangeForm column_changes = ColumnChangeForm::alter_type_using;
    DropIndexForm drop_index = DropIndexForm::by_name;
    // Whether a column stays NOT NULL when the primary key that made it so is dropped; where it
    // does not, it returns to the nullability that its own definition gives.
    bool primary_key_leaves_not_null = true;
    // Whether the database refuses to change a column's type or nullability while an index, the
    // primary key or a foreign key uses the column.
    bool altered_column_must_be_unused = false;
};

// Whether `identifier`, compared as the database compares unquoted names (ASCII letters without
// regard to case), is one of the dialect's reserved words. A binary search: fit for every name of
// a large project.
bool is_reserved_word(const Dialect& dialect, std::string_view identifier);

// The length of UTF-8 `identifier` in the unit of `limit`.
std::size_t identifier_length(const IdentifierLimit& limit, std::string_view identifier);

// The dialect's type text for a logical type; a null or non-text type, or one that the type map
// lacks, takes the default.
std::string_view physical_type(const Dialect& dialect, const yaml::Value& logical_type);

// The dialect's form of `rule`; nullptr where the database has none (never for DeleteRule::none).
const DeleteRuleForm* delete_rule_form(const Dialect& dialect, DeleteRule rule);

// The kind of a physical type of the dialect's type map; nullopt for a type that it does not hold.
std::optional<TypeKind> type_kind(const Dialect& dialect, std::string_view physical);

// What becomes of the values of a column whose physical type changes from `from` to `to`, two
// types of the dialect: widening along boolean, integer, big_integer, number, text and along date,
// timestamp, text, narrowing the other way; no conversion between a date or a time and a number
// or a truth value, nor for the dialect's missing_conversions. A type that the map does not hold
// counts as narrowing, since nothing is known of its values.
Conversion conversion(const Dialect& dialect, std::string_view from, std::string_view to);

}  // namespace morvane::generators

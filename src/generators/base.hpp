#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generators/dialect.hpp"
#include "generators/identifier.hpp"
#include "generators/naming_standard.hpp"
#include "parser/model.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::generators {

struct ColumnInfo {
    std::string name;
    std::string type;  // never with " NOT NULL"
    bool nullable = true;
    bool primary_key = false;
    std::string comment{};  // the attribute's description; empty when it has none

    bool operator==(const ColumnInfo&) const = default;
};

struct ForeignKeyInfo {
    std::string name;
    std::string column;
    std::string reference_table;
    std::string reference_column;

    bool operator==(const ForeignKeyInfo&) const = default;
};

struct IndexInfo {
    std::string name;
    std::string table;
    std::string column;

    bool operator==(const IndexInfo&) const = default;
};

// The physical table of one model in one dialect: what the five metadata operations give, the
// primary-key name and the descriptions. Every statement of the scripts is rendered from it.
struct TableInfo {
    std::string table_name;
    std::vector<ColumnInfo> columns;
    std::vector<std::string> primary_keys;
    std::vector<ForeignKeyInfo> foreign_keys;
    std::vector<IndexInfo> indexes;  // those that the dialect creates
    std::string primary_key_name{};  // empty when no column is a key
    std::string comment{};           // the entity's description; empty when it has none

    bool operator==(const TableInfo&) const = default;
};

// Turns one logical entity into the physical table of one dialect: the DDL script and the same
// facts as metadata. All logic lives here; what differs between dialects is read from the profile.
//
// Every operation that takes a model throws the same Error for the same model when a field that
// must be text holds something else: a null or non-text attribute `name` or relationship `entity`,
// or a non-text `description`, `source_attribute` or `target_attribute`, or a description with a
// NUL character. The message names the attribute or relationship by its 1-based position, the
// field and the value, e.g. "attribute 2: 'name' is the number 2024, not text; quote it in the
// model file".
//
// They throw Error too when a table, column, constraint or index identifier could not be written
// without quotes (unquoted_identifier_problem): scripts never quote names, and a name that would
// need it would change what the script does. The error has the name's line and column in the
// model file, e.g. `the attribute name "size (cm)" becomes the column SIZE_(CM), which no
// database accepts without quotes: "(" and ")" are not allowed; rename the attribute or give it
// an abbreviation` (led by "attribute 3: " when the model has no place for it).
//
// Foreign-key and index names are made unique within a model: a relationship whose foreign-key
// name repeats an earlier one gets "_2", "_3", ... after its base name (FK_CUSTOMER_COUNTRY, then
// FK_CUSTOMER_COUNTRY_2), and its index the same number.
class BaseGenerator {
  public:
    explicit BaseGenerator(const Dialect& dialect, const text::OrderedMap& abbreviations = {},
                           const NamingStandard& naming = {});

    const Dialect& dialect() const { return m_dialect; }
    const NamingStandard& naming() const { return m_naming; }

    // Writes script(model) to `output_path`, creating missing folders, and returns the path.
    std::filesystem::path generate(const parser::LogicalModel& model,
                                   const std::filesystem::path& output_path) const;
    // The whole script of one table, ending in a line feed: its CREATE TABLE with every foreign
    // key inline, its comments (after comment_preamble when there are any), its indexes.
    std::string script(const parser::LogicalModel& model) const;

    std::string get_table_name(const parser::LogicalModel& model) const;
    std::vector<ColumnInfo> get_columns(const parser::LogicalModel& model) const;
    std::vector<std::string> get_primary_keys(const parser::LogicalModel& model) const;
    std::vector<ForeignKeyInfo> get_foreign_keys(const parser::LogicalModel& model) const;
    // The indexes that the dialect creates: none for Snowflake, and for Oracle none that an
    // earlier index or the primary key already covers.
    std::vector<IndexInfo> get_indexes(const parser::LogicalModel& model) const;
    // The values of the five operations above and the rest of TableInfo, in one pass.
    TableInfo get_table(const parser::LogicalModel& model) const;

    // The statements of a table, each ending in a line feed, for scripts that hold one table or a
    // whole schema.
    // CREATE TABLE with the columns, the primary key and `foreign_keys` (some or all of
    // table.foreign_keys) as constraints.
    std::string create_table_statement(const TableInfo& table,
                                       std::span<const ForeignKeyInfo> foreign_keys) const;
    // ALTER TABLE ... ADD CONSTRAINT for one foreign key of `table`.
    std::string add_foreign_key_statement(const TableInfo& table,
                                          const ForeignKeyInfo& foreign_key) const;
    // What a script holds once before its first comment statement: SQL Server's @schema variable,
    // which comment_statements use; empty in the other dialects.
    std::string comment_preamble() const;
    // The comment of the table, then those of its columns in order; empty when none has one.
    std::string comment_statements(const TableInfo& table) const;
    std::string index_statements(const TableInfo& table) const;
    std::string create_index_statement(const IndexInfo& index) const;
    // `value` as a string literal of the dialect, quotes (and N prefix) included; the database
    // reads it back unchanged.
    std::string string_literal(std::string_view value) const;

    // The statements that change a deployed schema, each line ending in a line feed. Where the
    // dialects differ in how a change reads, the profile says which form each takes.
    std::string drop_table_statement(std::string_view table) const;
    // ALTER TABLE ... ADD, with NOT NULL unless `column` is nullable.
    std::string add_column_statement(std::string_view table, const ColumnInfo& column) const;
    std::string drop_column_statement(std::string_view table, std::string_view column) const;
    std::string rename_column_statement(std::string_view table, std::string_view from,
                                        std::string_view to) const;
    // UPDATE ... SET to = CAST(from AS to's type).
    std::string copy_column_statement(std::string_view table, std::string_view from,
                                      const ColumnInfo& to) const;
    enum class Alteration { type, nullability, type_and_nullability };
    // Gives `column`, a column of `table` that exists, its type, its nullability (NOT NULL unless
    // nullable) or both; SQL Server always writes the whole definition.
    std::string alter_column_statements(std::string_view table, const ColumnInfo& column,
                                        Alteration alteration) const;
    std::string add_primary_key_statement(const TableInfo& table) const;
    // ALTER TABLE ... DROP CONSTRAINT, for a primary or a foreign key.
    std::string drop_constraint_statement(std::string_view table, std::string_view name) const;
    std::string drop_index_statement(const IndexInfo& index) const;
    // Changes the comment of `table`, or of its `column` when that is not null, from `old_comment`
    // to `new_comment`, either empty for none; empty when the two are equal. comment_preamble
    // comes first in the script.
    std::string change_comment_statement(std::string_view table, const std::string* column,
                                         std::string_view old_comment,
                                         std::string_view new_comment) const;

  protected:
    // The dialect's type text for a logical type; a null or non-text type takes the default.
    std::string map_type(const yaml::Value& logical_type) const;
    static std::vector<std::string> split_tokens(std::string_view value);

  private:
    struct Link {
        ForeignKeyInfo foreign_key;
        std::string index_name;
    };
    // These take a model that check_fields let through, and refuse identifiers that need quotes.
    std::vector<ColumnInfo> make_columns(const parser::LogicalModel& model) const;
    std::vector<Link> make_links(const parser::LogicalModel& model, std::string_view table) const;
    std::string format_column(const yaml::Value& name) const;
    std::vector<IndexInfo> created_indexes(const TableInfo& table, std::vector<Link>& links) const;
    void append_comment_statement(std::string& out, std::string_view table,
                                  const std::string* column, std::string_view old_comment,
                                  std::string_view new_comment) const;

    Dialect m_dialect;
    NamingStandard m_naming;
    Terms m_terms;
    std::string m_default_column;  // the identifier of "id"
};

}  // namespace morvane::generators

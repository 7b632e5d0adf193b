#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generators/dialect.hpp"
#include "generators/table.hpp"
#include "generators/type_standard.hpp"
#include "parser/model.hpp"

namespace morvane::generators {

// The statements of the scripts in one dialect, rendered from physical tables: one shared form for
// every dialect, with what differs read from the profile. A small value: copy it freely.
class Statements {
  public:
    // With `types`, the column types are those of the project's type standard; without, those of
    // the dialect's type map.
    explicit Statements(const Dialect& dialect, std::shared_ptr<const ColumnTypes> types = {})
        : m_dialect(&dialect), m_types(std::move(types)) {}
    // With the project's type standard, nullptr for none, at the `target` release.
    Statements(const Dialect& dialect, const std::shared_ptr<const TypeStandard>& standard,
               Version target);

    const Dialect& dialect() const { return *m_dialect; }
    const ColumnTypes* types() const { return m_types.get(); }

    // The column type of `attribute`: the type standard's, and the type map's where the standard
    // gives none.
    std::string column_type(const parser::Attribute& attribute) const;

    // The table of `model` in this dialect, with `names`, which Naming::names gave for `model`:
    // the column types, the indexes that the dialect creates, the descriptions.
    TableInfo table(const parser::LogicalModel& model, const TableNames& names) const;
    // Of `names.indexes`, in order, those that the dialect creates: none for Snowflake, and for
    // Oracle none on a column list that the primary key, a unique key or an earlier index has.
    std::vector<IndexInfo> created_indexes(const TableNames& names) const;

    // The whole script of one table, ending in a line feed: its CREATE TABLE with every foreign
    // key inline, its comments (after comment_preamble when there are any), its indexes.
    std::string script(const TableInfo& table) const;

    // The statements of a table, each ending in a line feed, for scripts that hold one table or a
    // whole schema.
    // CREATE TABLE with the columns, the primary key, the unique keys and `foreign_keys` (some or
    // all of table.foreign_keys) as constraints.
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

    // The statements that change a deployed schema, each line ending in a line feed. Where the
    // dialects differ in how a change reads, the profile says which form each takes.
    std::string drop_table_statement(std::string_view table) const;
    // ALTER TABLE ... ADD, with the column's identity and NOT NULL unless it is nullable.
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
    // Makes `column` of `table` an identity column, or a plain one when it is not one, in the
    // profile's form; empty where the dialect has none.
    std::string change_identity_statement(std::string_view table, const ColumnInfo& column) const;
    std::string add_primary_key_statement(const TableInfo& table) const;
    std::string add_unique_key_statement(std::string_view table, const UniqueKeyInfo& key) const;
    std::string add_check_statement(std::string_view table, const CheckInfo& check) const;
    // Gives `to`, a column of `table` whose default was that of `from`, the default of `to`, or
    // none; nullopt where the dialect cannot (Snowflake gives no existing column a default).
    // A default constraint that `from` names is dropped first.
    std::optional<std::string> change_default_statement(std::string_view table,
                                                        const ColumnInfo& from,
                                                        const ColumnInfo& to) const;
    // ALTER TABLE ... DROP CONSTRAINT, for a primary, unique or foreign key.
    std::string drop_constraint_statement(std::string_view table, std::string_view name) const;
    std::string drop_index_statement(const IndexInfo& index) const;
    // Changes the comment of `table`, or of its `column` when that is not null, from `old_comment`
    // to `new_comment`, either empty for none; empty when the two are equal. comment_preamble
    // comes first in the script.
    std::string change_comment_statement(std::string_view table, const std::string* column,
                                         std::string_view old_comment,
                                         std::string_view new_comment) const;

  private:
    // The name, the type, the identity and the nullability of a column, as CREATE TABLE and ADD
    // write them.
    void append_column_definition(std::string& out, const ColumnInfo& column) const;
    void append_comment_statement(std::string& out, std::string_view table,
                                  const std::string* column, std::string_view old_comment,
                                  std::string_view new_comment) const;

    const Dialect* m_dialect;
    std::shared_ptr<const ColumnTypes> m_types;
};

}  // namespace morvane::generators

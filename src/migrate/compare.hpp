#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "generators/table.hpp"

namespace morvane::migrate {

// A column of a table that both revisions hold, whose type, nullability or comment differs.
struct ColumnChange {
    generators::ColumnInfo from;
    generators::ColumnInfo to;

    bool operator==(const ColumnChange&) const = default;
};

// A table that both revisions hold, and what differs in it. Columns are matched by name, keys and
// indexes as whole records: one whose name stays while its columns change is dropped and added.
struct TableChange {
    const generators::TableInfo* from = nullptr;  // in the revisions compared
    const generators::TableInfo* to = nullptr;
    std::vector<generators::ColumnInfo> added_columns;    // in the order of `to`
    std::vector<generators::ColumnInfo> dropped_columns;  // in the order of `from`
    std::vector<ColumnChange> changed_columns;            // in the order of `to`
    bool primary_key_changed = false;                     // its name or its columns
    std::vector<generators::ForeignKeyInfo> added_foreign_keys;
    std::vector<generators::ForeignKeyInfo> dropped_foreign_keys;
    std::vector<generators::UniqueKeyInfo> added_unique_keys;
    std::vector<generators::UniqueKeyInfo> dropped_unique_keys;
    std::vector<generators::CheckInfo> added_checks;
    std::vector<generators::CheckInfo> dropped_checks;
    std::vector<generators::IndexInfo> added_indexes;
    std::vector<generators::IndexInfo> dropped_indexes;
    bool comment_changed = false;

    bool operator==(const TableChange&) const = default;
};

// How the physical schema of one revision differs from that of another, in one dialect. It points
// into the tables compared, which a schema's size makes too large to copy.
struct SchemaDiff {
    std::vector<const generators::TableInfo*> added;    // in the order of the new revision
    std::vector<const generators::TableInfo*> dropped;  // in the order of the old revision
    std::vector<TableChange> changed;                   // in the order of the new revision

    bool empty() const { return added.empty() && dropped.empty() && changed.empty(); }
    bool operator==(const SchemaDiff&) const = default;
};

// The tables of `to` that `from` lacks by name, the first of each name, in the order of `to`: the
// added tables of compare(from, to).
std::vector<const generators::TableInfo*> added_tables(std::span<const generators::TableInfo> from,
                                                       std::span<const generators::TableInfo> to);

// The added tables indexed by their columns, to find the one that a dropped table most likely
// became without comparing every dropped table with every added one. It points into the tables
// it is given; several threads may look up at once.
class RenameIndex {
  public:
    explicit RenameIndex(std::vector<const generators::TableInfo*> added);

    // The added table that shares the most columns with `dropped`, by name and type, counting
    // each pair of equal columns, the first of the best; nullptr when none shares any.
    const generators::TableInfo* likely_rename(const generators::TableInfo& dropped) const;

  private:
    struct Entry {
        std::uint64_t hash;  // of the column's name and type
        const generators::ColumnInfo* column;
        std::size_t table;  // its position in the added tables
    };

    std::vector<const generators::TableInfo*> m_added;
    std::vector<Entry> m_columns;  // of every added table, by hash
};

// Compares two revisions' tables, each in the order of its model files. Tables are matched by
// name, so a renamed table is one dropped and one added. Within a revision, table names and the
// column names of a table are meant to be unique; of repeated ones the first counts. The result
// points into `from` and `to`.
SchemaDiff compare(std::span<const generators::TableInfo> from,
                   std::span<const generators::TableInfo> to);

// Puts in place of a table of the deployed revision, and of the project's table of the same
// name (nullptr when the project lacks it), only what the migration reads of them: their names
// and foreign keys where the two are the same, since such a key goes where what it references
// changes; of a table that the project lacks, its name, its foreign keys and the names and types
// of those of its columns that the added table it most likely became, by `renames` (over the
// project's added tables), shares, which still make that table the likeliest; all of both where
// they differ. The script stays the same, and a caller that holds a large schema may do this as
// it reads the deployed revision, for a table that the project lacks on any thread.
void keep_what_differs(generators::TableInfo& deployed, generators::TableInfo* project,
                       const RenameIndex& renames);

}  // namespace morvane::migrate

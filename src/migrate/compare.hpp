#pragma once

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
    generators::TableInfo from;
    generators::TableInfo to;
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

// How the physical schema of one revision differs from that of another, in one dialect.
struct SchemaDiff {
    std::vector<generators::TableInfo> added;    // in the order of the new revision
    std::vector<generators::TableInfo> dropped;  // in the order of the old revision
    std::vector<TableChange> changed;            // in the order of the new revision

    bool empty() const { return added.empty() && dropped.empty() && changed.empty(); }
    bool operator==(const SchemaDiff&) const = default;
};

// Compares two revisions' tables, each in the order of its model files. Tables are matched by
// name, so a renamed table is one dropped and one added. Within a revision, table names and the
// column names of a table are meant to be unique; of repeated ones the first counts.
SchemaDiff compare(std::span<const generators::TableInfo> from,
                   std::span<const generators::TableInfo> to);

}  // namespace morvane::migrate

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generators/statements.hpp"
#include "generators/table.hpp"
#include "migrate/compare.hpp"
#include "schema/install.hpp"

namespace morvane::migrate {

// A change that destroys data or that the script cannot make as the model asks, and that a
// reviewer must see: the script holds the same text as a comment line before it.
struct Warning {
    std::size_t line = 0;  // of that comment in the script, counted from 1
    std::string message;

    bool operator==(const Warning&) const = default;
};

struct Migration {
    std::string script;  // ends in a line feed; empty when the script went to a sink
    std::vector<Warning> warnings;
    std::size_t tables_added = 0;
    std::size_t tables_dropped = 0;
    std::vector<std::string> changed_tables;  // in the order of the new revision
};

// The folder names of the two revisions, for the script's header.
struct Revisions {
    std::string deployed;
    std::string project;
    // The live schema that the script starts from, as the header names it ("the schema public of
    // the database shop"), in place of the schema that `deployed`'s install script made; empty
    // for that.
    std::string live_schema{};
};

// The script, in the dialect of `statements`, that turns the schema that the install script of
// the revision with the tables `from` made into the one that the install script of `to` makes
// (both in the order of their model files, each the table of its model in that dialect). It runs
// top to bottom:
//   1. foreign keys, indexes, unique keys and primary keys that are to change, or that stand in
//      the way of a change (on a column that is dropped or changes its type, a key that references
//      a primary or unique key that is dropped, a key to a table that is dropped), are dropped
//      first;
//   2. the tables that `to` lacks are dropped;
//   3. columns are dropped, added and changed, each in the way the dialect allows: in place, made
//      anew with their values copied over, or, where the database has no conversion between the
//      two types, dropped and added;
//   4. primary keys and unique keys are added, then the new tables in creation order, then
//      foreign keys;
//   5. comments, indexes, and last the foreign keys to tables outside the project, as in the
//      install script.
// Dropped tables and columns, changes of type that may lose values and changes the script makes
// otherwise than asked are each preceded by a comment line and listed in the warnings; a dropped
// table or column names the added one it may have become, since a rename looks like a drop and
// an add. When nothing differs, the script holds only its header.
Migration migration_script(const generators::Statements& statements,
                           std::span<const generators::TableInfo> from,
                           std::span<const generators::TableInfo> to, const Revisions& revisions);

// Makes the place where one section of a migration waits until the script is put together: the
// sections grow with the schema, so that a caller may keep them on disk.
using PutAside = std::function<std::unique_ptr<schema::Deferred>()>;

// The same script, handed to `out` in order instead of kept in `script`, once every section is
// made; the sections wait in what `put_aside` makes, one each.
Migration migration_script(const generators::Statements& statements,
                           std::span<const generators::TableInfo> from,
                           std::span<const generators::TableInfo> to, const Revisions& revisions,
                           const schema::Sink& out, const PutAside& put_aside);

}  // namespace morvane::migrate

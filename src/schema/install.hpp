#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "schema/order.hpp"

namespace morvane::schema {

// What one table contributes to an install script in one dialect. Every text is a run of whole
// statements, each line ending in a line feed, or empty.
struct TablePieces {
    std::string create_table;  // CREATE TABLE with the foreign keys placed in_table only
    // ALTER TABLE ... ADD CONSTRAINT ... FOREIGN KEY, one for each key not placed in_table, in
    // key order.
    std::vector<std::string> added_keys;
    std::string comments;
    std::string indexes;
};

// The comment line before the foreign keys to tables that no model defines, which come last in a
// script so that everything before them runs.
inline constexpr std::string_view k_outside_project_heading =
    "-- Foreign keys to tables that are not in this project: they fail unless those tables "
    "exist.\n";

// Where the statements of the tables come from; in the program, a dialect's generator.
class StatementSource {
  public:
    virtual ~StatementSource() = default;
    // The pieces of the table at `position` in the input of creation_order, whose foreign keys
    // go where `keys` says. Called once per table, in creation order.
    virtual TablePieces table(std::size_t position, const std::vector<KeyPlace>& keys) = 0;
    // Written once before the first comment statement, when there is one (a dialect that names
    // the schema in a variable declares it here); empty when the dialect needs nothing there.
    virtual std::string comments_preamble() const = 0;
};

// The script that creates the whole schema on an empty one: a two-line header naming the
// project, the dialect and the counts; then CREATE TABLE in creation order; the keys that close
// cycles; the comments; the indexes; and last, after a line that says why, the keys to tables
// outside the project, so that everything before them runs. Sections are parted by a blank line.
// Nothing in it depends on the time or the machine. Control characters and malformed UTF-8 in
// `project` (a folder name) are replaced, so that the name cannot end its comment line.
//
// The script comes in pieces, in order, and is their concatenation: a large project's script is
// tens of megabytes, and pieces that are moved into place are never held twice.
std::vector<std::string> install_script(std::string_view project, std::string_view dialect,
                                        const CreationOrder& order, StatementSource& source);

}  // namespace morvane::schema

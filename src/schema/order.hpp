#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morvane::schema {

// A table as its creation order sees it: its identifier and, for each of its foreign keys in
// order, the identifier of the table that the key references.
struct TableNode {
    std::string name;
    std::vector<std::string> references;

    bool operator==(const TableNode&) const = default;
};

// Where a foreign key goes in a script that creates the whole schema.
enum class KeyPlace {
    in_table,         // inside CREATE TABLE: its table exists by then, or it is the table itself
    after_tables,     // added once every table exists: it closes a cycle of references
    outside_project,  // references a table that no model defines; last in the script
};

struct CreationOrder {
    std::vector<std::size_t> tables;          // positions in the input, in the order of creation
    std::vector<std::vector<KeyPlace>> keys;  // by input position, one per foreign key
    std::size_t after_tables = 0;             // the number of keys of each kind but in_table
    std::size_t outside_project = 0;
};

// Orders `tables` (given in the order of the model files) so that a table comes after every
// table that it references, ties in input order. Where references form a cycle, a few of them
// are left out of CREATE TABLE and added after all tables. A reference resolves to the first
// table of that name. The result depends on the input alone: the same tables give the same order
// and the same keys, on every machine.
CreationOrder creation_order(const std::vector<TableNode>& tables);

}  // namespace morvane::schema

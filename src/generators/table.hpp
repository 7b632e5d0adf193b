#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::generators {

// The records of a physical table. Names are the same in every dialect; types, and which indexes
// a script creates, are the dialect's.

struct ColumnInfo {
    std::string name;
    std::string type;  // never with " NOT NULL"
    bool nullable = true;
    bool primary_key = false;
    std::string comment{};  // the attribute's description; empty when it has none

    bool operator==(const ColumnInfo&) const = default;
};

// What the database does with the rows that refer to a row that is deleted.
enum class DeleteRule : std::uint8_t {
    none,  // the model gives no rule: the script writes none
    no_action,
    restrict,
    cascade,
    set_null,
    set_default,
};

// A foreign key: its columns refer, in order, to as many columns of the referenced table, which
// are its primary key or a unique key.
struct ForeignKeyInfo {
    std::string name;
    std::vector<std::string> columns;
    std::string reference_table;
    std::vector<std::string> reference_columns;
    DeleteRule on_delete = DeleteRule::none;

    bool operator==(const ForeignKeyInfo&) const = default;
};

// A unique key of a table: its name and its columns, in order.
struct UniqueKeyInfo {
    std::string name;
    std::vector<std::string> columns;

    bool operator==(const UniqueKeyInfo&) const = default;
};

struct IndexInfo {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    bool unique = false;

    bool operator==(const IndexInfo&) const = default;
};

// The physical names of one model, the same in every dialect.
struct TableNames {
    std::string table_name;
    std::vector<std::string> columns;          // of each attribute, in order
    std::vector<std::string> primary_keys;     // of the key attributes, in order
    std::string primary_key_name;              // empty when no attribute is a key
    std::vector<ForeignKeyInfo> foreign_keys;  // of each relationship, in order
    // The unique keys: those of the attributes marked unique, in order, then the model's own.
    std::vector<UniqueKeyInfo> unique_keys{};
    // The index of each relationship, in order, on its foreign key's columns, then the model's own
    // indexes: those that a dialect creating every index makes.
    std::vector<IndexInfo> indexes;

    bool operator==(const TableNames&) const = default;
};

// The physical table of one model in one dialect: the names, the types, the indexes that the
// dialect creates and the descriptions. Every statement of the scripts is rendered from it.
struct TableInfo {
    std::string table_name;
    std::vector<ColumnInfo> columns;
    std::vector<std::string> primary_keys;
    std::vector<ForeignKeyInfo> foreign_keys;
    std::vector<UniqueKeyInfo> unique_keys{};
    std::vector<IndexInfo> indexes;  // those that the dialect creates
    std::string primary_key_name{};  // empty when no column is a key
    std::string comment{};           // the entity's description; empty when it has none

    bool operator==(const TableInfo&) const = default;
};

}  // namespace morvane::generators

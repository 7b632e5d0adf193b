#pragma once

#include <string>
#include <vector>

#include "generators/table.hpp"

namespace morvane::migrate::testing {

using generators::ColumnInfo;
using generators::ForeignKeyInfo;
using generators::IndexInfo;
using generators::TableInfo;

inline ColumnInfo column(std::string name, std::string type = "TEXT", bool nullable = true,
                         bool key = false, std::string comment = {}) {
    return {std::move(name), std::move(type), nullable, key, std::move(comment)};
}

inline ColumnInfo key(std::string name, std::string type = "BIGINT") {
    return column(std::move(name), std::move(type), false, true);
}

// A foreign key of `table` and its index, named as Naming names them.
inline ForeignKeyInfo foreign_key(const std::string& table, std::string column,
                                  const std::string& reference,
                                  std::string reference_column = "ID") {
    return {"FK_" + table + "_" + reference,
            {std::move(column)},
            reference,
            {std::move(reference_column)}};
}

inline IndexInfo index_of(const std::string& table, const ForeignKeyInfo& key) {
    return {"IX" + key.name.substr(2), table, key.columns};
}

// A table whose primary key is its key columns, under the name PK_<table>, with an index for
// each of its foreign keys.
inline TableInfo table(std::string name, std::vector<ColumnInfo> columns,
                       std::vector<ForeignKeyInfo> foreign_keys = {}, std::string comment = {}) {
    TableInfo t;
    t.table_name = std::move(name);
    t.columns = std::move(columns);
    for (const ColumnInfo& c : t.columns) {
        if (c.primary_key)
            t.primary_keys.push_back(c.name);
    }
    if (!t.primary_keys.empty())
        t.primary_key_name = "PK_" + t.table_name;
    t.foreign_keys = std::move(foreign_keys);
    for (const ForeignKeyInfo& k : t.foreign_keys)
        t.indexes.push_back(index_of(t.table_name, k));
    t.comment = std::move(comment);
    return t;
}

}  // namespace morvane::migrate::testing

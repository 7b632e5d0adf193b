#include "migrate/compare.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace morvane::migrate {

namespace {

using generators::ColumnInfo;
using generators::TableInfo;

template <class T>
std::unordered_map<std::string_view, const T*> by_name(std::span<const T> items,
                                                       std::string T::*name) {
    std::unordered_map<std::string_view, const T*> map;
    map.reserve(items.size());
    for (const T& item : items)
        map.try_emplace(item.*name, &item);
    return map;
}

// The items of `a` that `b` does not hold, in the order of `a`. A table has a handful of keys
// and indexes, so a linear search is the quickest.
template <class T>
std::vector<T> missing_from(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> out;
    for (const T& item : a) {
        if (std::find(b.begin(), b.end(), item) == b.end())
            out.push_back(item);
    }
    return out;
}

TableChange compare_table(const TableInfo& from, const TableInfo& to) {
    TableChange change;
    const auto old_columns = by_name<ColumnInfo>(from.columns, &ColumnInfo::name);
    const auto new_columns = by_name<ColumnInfo>(to.columns, &ColumnInfo::name);
    for (const ColumnInfo& c : to.columns) {
        if (new_columns.at(c.name) != &c)
            continue;
        const auto found = old_columns.find(c.name);
        if (found == old_columns.end()) {
            change.added_columns.push_back(c);
        } else if (*found->second != c) {
            change.changed_columns.push_back({*found->second, c});
        }
    }
    for (const ColumnInfo& c : from.columns) {
        if (old_columns.at(c.name) == &c && !new_columns.contains(c.name))
            change.dropped_columns.push_back(c);
    }
    change.primary_key_changed =
        from.primary_keys != to.primary_keys || from.primary_key_name != to.primary_key_name;
    change.added_foreign_keys = missing_from(to.foreign_keys, from.foreign_keys);
    change.dropped_foreign_keys = missing_from(from.foreign_keys, to.foreign_keys);
    change.added_unique_keys = missing_from(to.unique_keys, from.unique_keys);
    change.dropped_unique_keys = missing_from(from.unique_keys, to.unique_keys);
    change.added_checks = missing_from(to.checks, from.checks);
    change.dropped_checks = missing_from(from.checks, to.checks);
    change.added_indexes = missing_from(to.indexes, from.indexes);
    change.dropped_indexes = missing_from(from.indexes, to.indexes);
    change.comment_changed = from.comment != to.comment;
    change.from = &from;
    change.to = &to;
    return change;
}

bool differs(const TableChange& c) {
    return !c.added_columns.empty() || !c.dropped_columns.empty() || !c.changed_columns.empty() ||
           c.primary_key_changed || !c.added_foreign_keys.empty() ||
           !c.dropped_foreign_keys.empty() || !c.added_unique_keys.empty() ||
           !c.dropped_unique_keys.empty() || !c.added_checks.empty() || !c.dropped_checks.empty() ||
           !c.added_indexes.empty() || !c.dropped_indexes.empty() || c.comment_changed;
}

}  // namespace

SchemaDiff compare(std::span<const TableInfo> from, std::span<const TableInfo> to) {
    SchemaDiff diff;
    const auto old_tables = by_name<TableInfo>(from, &TableInfo::table_name);
    const auto new_tables = by_name<TableInfo>(to, &TableInfo::table_name);
    for (const TableInfo& t : to) {
        if (new_tables.at(t.table_name) != &t)
            continue;
        const auto found = old_tables.find(t.table_name);
        if (found == old_tables.end()) {
            diff.added.push_back(&t);
            continue;
        }
        TableChange change = compare_table(*found->second, t);
        if (differs(change))
            diff.changed.push_back(std::move(change));
    }
    for (const TableInfo& t : from) {
        if (old_tables.at(t.table_name) == &t && !new_tables.contains(t.table_name))
            diff.dropped.push_back(&t);
    }
    return diff;
}

void keep_what_differs(TableInfo& deployed, TableInfo* project) {
    if (project != nullptr && *project != deployed)
        return;
    TableInfo part;
    part.table_name = std::move(deployed.table_name);
    part.foreign_keys = std::move(deployed.foreign_keys);
    if (project == nullptr) {
        part.columns.reserve(deployed.columns.size());
        for (ColumnInfo& c : deployed.columns)
            part.columns.push_back({std::move(c.name), std::move(c.type)});
    } else {
        *project = {project->table_name, {}, {}, project->foreign_keys, {}};
    }
    deployed = std::move(part);
}

}  // namespace morvane::migrate

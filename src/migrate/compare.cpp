/*
 * Finds what changed between two revisions of a schema by pairing tables, then columns, by name,
 * and by comparing keys and indexes as whole records. compare runs the pairing and keeps a table's
 * TableChange when differs finds something in it; the diff points into the caller's tables, which
 * must outlive it. RenameIndex serves a separate guess, which added table a dropped one became,
 * and looks up columns in a list sorted by hash. keep_what_differs uses that guess to thin out
 * tables before a comparison without changing its outcome.
 */
#include "migrate/compare.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace morvane::migrate {

namespace {

using generators::ColumnInfo;
using generators::TableInfo;

// Maps each name to the first item that bears it, since try_emplace leaves an existing entry
// alone. Keys are views of the items' own strings and values are their addresses, so the items
// must neither move nor die while the map is in use.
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
        // The map holds the first column of a name, so a different address here means a repeated
        // name, which is skipped.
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
    // The key's columns are compared in order, so (A, B) against (B, A) counts as a change.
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

// Has to test each difference that compare_table records: compare discards a change for which this
// is false, so a new field of TableChange left out here would go unnoticed when it alone differs.
bool differs(const TableChange& c) {
    return !c.added_columns.empty() || !c.dropped_columns.empty() || !c.changed_columns.empty() ||
           c.primary_key_changed || !c.added_foreign_keys.empty() ||
           !c.dropped_foreign_keys.empty() || !c.added_unique_keys.empty() ||
           !c.dropped_unique_keys.empty() || !c.added_checks.empty() || !c.dropped_checks.empty() ||
           !c.added_indexes.empty() || !c.dropped_indexes.empty() || c.comment_changed;
}

// Of a column's name and type: the index sorts and finds numbers, which costs less than
// comparing the texts.
std::uint64_t column_hash(const ColumnInfo& c) {
    // Different columns can end up with the same hash, so a match only narrows the search and
    // likely_rename still compares the texts.
    const std::uint64_t name = std::hash<std::string_view>{}(c.name);
    const std::uint64_t type = std::hash<std::string_view>{}(c.type);
    return name ^ (type + 0x9e3779b97f4a7c15 + (name << 6) + (name >> 2));
}

}  // namespace

std::vector<const TableInfo*> added_tables(std::span<const TableInfo> from,
                                           std::span<const TableInfo> to) {
    std::unordered_map<std::string_view, const TableInfo*> old_tables;
    old_tables.reserve(from.size());
    for (const TableInfo& t : from)
        old_tables.try_emplace(t.table_name, &t);
    std::unordered_map<std::string_view, const TableInfo*> new_tables;
    new_tables.reserve(to.size());
    std::vector<const TableInfo*> added;
    for (const TableInfo& t : to) {
        // The insertion comes first so that a repeated name is registered, and refused, whether or
        // not the old revision has the table.
        if (new_tables.try_emplace(t.table_name, &t).second && !old_tables.contains(t.table_name))
            added.push_back(&t);
    }
    return added;
}

RenameIndex::RenameIndex(std::vector<const TableInfo*> added) : m_added(std::move(added)) {
    for (std::size_t t = 0; t < m_added.size(); ++t) {
        for (const ColumnInfo& c : m_added[t]->columns)
            m_columns.push_back({column_hash(c), &c, t});
    }
    // The binary search in likely_rename needs the order by hash; the table's position only
    // settles ties.
    std::sort(m_columns.begin(), m_columns.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.hash, a.table) < std::tie(b.hash, b.table);
    });
}

const TableInfo* RenameIndex::likely_rename(const TableInfo& dropped) const {
    // The position of an added table once for each pair of equal columns it shares.
    std::vector<std::size_t> shared;
    for (const ColumnInfo& d : dropped.columns) {
        const std::uint64_t hash = column_hash(d);
        auto e = std::lower_bound(m_columns.begin(), m_columns.end(), hash,
                                  [](const Entry& a, std::uint64_t h) { return a.hash < h; });
        // Entries of equal hash lie side by side, so the scan ends at the first other hash.
        for (; e != m_columns.end() && e->hash == hash; ++e) {
            if (e->column->name == d.name && e->column->type == d.type)
                shared.push_back(e->table);
        }
    }
    // Sorting brings equal positions together, so the length of a run is the number of pairs
    // shared with that table: {2, 0, 2} becomes {0, 2, 2}, and table 2 wins with two against one.
    std::sort(shared.begin(), shared.end());
    const TableInfo* best = nullptr;
    std::size_t best_shared = 0;
    for (auto run = shared.begin(); run != shared.end();) {
        const auto end = std::upper_bound(run, shared.end(), *run);
        // A strict comparison keeps the earlier table when two share equally many.
        if (static_cast<std::size_t>(end - run) > best_shared) {
            best = m_added[*run];
            best_shared = static_cast<std::size_t>(end - run);
        }
        run = end;
    }
    return best;
}

SchemaDiff compare(std::span<const TableInfo> from, std::span<const TableInfo> to) {
    SchemaDiff diff;
    const auto old_tables = by_name<TableInfo>(from, &TableInfo::table_name);
    const auto new_tables = by_name<TableInfo>(to, &TableInfo::table_name);
    diff.added = added_tables(from, to);
    for (const TableInfo& t : to) {
        if (new_tables.at(t.table_name) != &t)
            continue;
        const auto found = old_tables.find(t.table_name);
        if (found == old_tables.end())
            continue;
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

void keep_what_differs(TableInfo& deployed, TableInfo* project, const RenameIndex& renames) {
    if (project != nullptr && *project != deployed)
        return;
    TableInfo part;
    // The name and keys can be moved out before the lookup below because likely_rename reads
    // nothing but the columns.
    part.table_name = std::move(deployed.table_name);
    part.foreign_keys = std::move(deployed.foreign_keys);
    if (project == nullptr) {
        // Every column that the likeliest table shares is kept, so it shares as many as before,
        // and no other table shares more.
        if (const TableInfo* renamed = renames.likely_rename(deployed)) {
            for (ColumnInfo& c : deployed.columns) {
                const auto same = [&](const ColumnInfo& a) {
                    return a.name == c.name && a.type == c.type;
                };
                // The texts are moved out after the comparison has read them; the column's other
                // fields are left at their defaults, as the lookup needs just these two.
                if (std::any_of(renamed->columns.begin(), renamed->columns.end(), same))
                    part.columns.push_back({std::move(c.name), std::move(c.type)});
            }
        }
    } else {
        // The two tables were equal, so what remains of them is equal too, and compare still
        // reports neither a change nor a dropped or added table.
        TableInfo names;
        names.table_name = std::move(project->table_name);
        names.foreign_keys = std::move(project->foreign_keys);
        *project = std::move(names);
    }
    deployed = std::move(part);
}

}  // namespace morvane::migrate

/*
 * Finds names that clash across the whole schema and words the findings. The schema check sorts
 * positions in `names` so that equal names lie side by side, then hands each group of two or more
 * to `collide`, once per dialect. A first pass compares whole names and a second compares them as
 * cut, both filling one map that is turned into findings at the end. Tables that share a name are
 * reported apart from this, once for all dialects.
 */
#include "check/namespaces.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "text/utf8.hpp"

namespace morvane::check {

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::table:
            return "table";
        case Kind::column:
            return "column";
        case Kind::primary_key:
            return "primary key";
        case Kind::foreign_key:
            return "foreign key";
        case Kind::index:
            return "index";
        case Kind::unique_key:
            return "unique key";
        case Kind::check:
            return "check constraint";
        case Kind::default_value:
            return "default constraint";
    }
    // Reached when the value equals none of the listed kinds, for instance several kind bits
    // joined, since `collide` treats kinds as bits of a mask.
    return "name";
}

std::size_t cut_bytes(const Dialect& d) {
    return d.identifier_limit.over == generators::OverLimit::truncated ? d.identifier_limit.length
                                                                       : 0;
}

std::string_view cut(std::string_view name, std::size_t bytes) {
    // The 0 must be tested first: it means that no cut applies, not a prefix of no bytes, which
    // would make all names alike.
    return bytes == 0 ? name : text::utf8_prefix(name, bytes);
}

std::string the_name(Kind kind, std::string_view name) {
    // Key kinds get a hyphen because they stand before "name" here: "the foreign-key name FK_A_B",
    // but "the index name IX_A".
    const std::string_view what = kind == Kind::primary_key   ? "primary-key"
                                  : kind == Kind::foreign_key ? "foreign-key"
                                  : kind == Kind::unique_key  ? "unique-key"
                                                              : kind_name(kind);
    return "the " + std::string(what) + " name " + std::string(name);
}

void ProjectCheck::State::check_schema_namespaces() {
    // Names that the schema holds more than once, exactly or once cut, are few: sorting brings
    // them together, and only their groups are compared.
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stays 0 when no dialect cuts names, and the second pass is then skipped.
    std::size_t longest_cut = 0;
    for (const Dialect* d : dialects)
        longest_cut = std::max(longest_cut, cut_bytes(*d));

    std::map<std::size_t, Gather> collisions;  // by position in `names`
    const auto text_of = [this](const Name& n) { return text(n.text); };
    const auto left_out_of = [this](const Name& n, std::size_t d) { return left_out(n, d); };
    const auto where_first = [this](const Name& first, const Name& later) {
        return where(tables[later.table].file, tables[first.table].file, first.place);
    };
    for (const bool cut_pass : {false, true}) {
        if (cut_pass && longest_cut == 0)
            break;
        const auto key = [&](std::uint32_t i) {
            const std::string_view t = text(names[i].text);
            return cut_pass ? cut(t, longest_cut) : t;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        // Each turn takes one run of equal keys: with keys a, a, b the first run is [0, 2) and the
        // next starts at 2. A run of one cannot clash.
        for (std::size_t begin = 0; begin < order.size();) {
            std::size_t end = begin + 1;
            while (end < order.size() && key(order[end]) == key(order[begin]))
                ++end;
            if (end - begin > 1) {
                std::vector<std::uint32_t> group(order.begin() + begin, order.begin() + end);
                // Back to the order of `names`, which sorting by text may have disturbed:
                // `collide` lets the earliest entry keep the name and reports the later ones.
                std::sort(group.begin(), group.end());
                std::vector<Name> entries;
                for (std::uint32_t i : group)
                    entries.push_back(names[i]);
                std::map<std::size_t, Gather> found;
                for (std::size_t d = 0; d < dialects.size(); ++d) {
                    if (cut_pass && cut_bytes(*dialects[d]) != longest_cut)
                        continue;
                    collide<Name>(*dialects[d], d, entries, false, cut_pass, text_of, where_first,
                                  left_out_of, found);
                }
                // `found` counts positions within the group, so they are mapped back: for the
                // group {3, 8}, an entry at 1 belongs to `names[8]`.
                for (auto& [i, g] : found)
                    collisions[group[i]] = std::move(g);
                // Two tables of one name are the same in every dialect.
                if (!cut_pass) {
                    const Name* first_table = nullptr;
                    // Every later table is compared with the first, so three tables of one name
                    // give at most two findings. The pointer stays valid because `entries` no
                    // longer grows.
                    for (const Name& e : entries) {
                        if (e.kind != Kind::table)
                            continue;
                        if (first_table == nullptr) {
                            first_table = &e;
                            continue;
                        }
                        const Table& later = tables[e.table];
                        if (later.clashes)
                            continue;
                        const Table& first = tables[first_table->table];
                        add(later.file, later.place, rule::duplicate_table,
                            "the entity " + text::quoted(*entity_names[later.entity]) +
                                " becomes the table " + std::string(text(e.text)) +
                                ", as the entity " + text::quoted(*entity_names[first.entity]) +
                                " at " + where(later.file, first.file, first.place) +
                                " does; rename one of them or give one an abbreviation");
                    }
                }
            }
            begin = end;
        }
    }
    // The map is ordered by position, so findings are added in the order of `names`, whatever
    // order the groups came in.
    for (auto& [i, found] : collisions)
        add(tables[names[i].table].file, names[i].place, found);
}

}  // namespace morvane::check

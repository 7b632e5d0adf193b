/*
 * Checks each stored relationship against the table of the entity it refers to. A link goes
 * through four steps: its target table is found, then the referenced columns, then these are
 * compared as a set with the target's keys, and last, pair by pair, with the types of the source
 * columns. A target or a referenced column that is not found ends the work on that link, since the
 * later steps index by them; a set that is no key does not. Findings go to the file of the table
 * that holds the relationship.
 */
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/index.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::check {

// Needs the tables of all models entered first: entity_tables holds k_none for a name that has
// only been referred to, so a model entered later would be reported as undefined.
void ProjectCheck::State::check_links() {
    // The names of the defined entities, gathered at the first link that finds none. The views
    // point at the keys of entity_numbers, which a std::unordered_map keeps in place.
    std::vector<std::string_view> known;
    // The defined entities by their names in lower case, the first of each; made at the first
    // relationship that needs it.
    std::unordered_map<std::string, std::uint32_t> by_lower_case;
    for (const Link& link : links) {
        const Table& source = tables[link.table];
        std::uint32_t defined = entity_tables[link.entity];
        const std::string& entity = *entity_names[link.entity];
        // The databases take an entity written in another case, since the table names are
        // upper-cased; the page and the per-entity order do not.
        if (defined == k_none) {
            // Since try_emplace keeps what is there, the lowest entity number wins: with Order as
            // number 0 and ORDER as number 3, a link to order finds number 0.
            if (by_lower_case.empty()) {
                for (std::size_t e = 0; e < entity_names.size(); ++e) {
                    if (entity_tables[e] != k_none)
                        by_lower_case.try_emplace(text::to_lower(*entity_names[e]),
                                                  static_cast<std::uint32_t>(e));
                }
            }
            if (const auto found = by_lower_case.find(text::to_lower(entity));
                found != by_lower_case.end()) {
                defined = entity_tables[found->second];
                const Table& named = tables[defined];
                add(source.file, link.entity_place, rule::entity_case,
                    "no model defines the entity " + text::quoted(entity) + ", but " +
                        text::quoted(*entity_names[found->second]) + " at " +
                        where(source.file, named.file, named.place) +
                        " differs only in case: the scripts refer to its table, whose name is "
                        "upper-cased, while the diagram draws two entities; write it as its "
                        "model file does");
            }
        }
        if (defined == k_none) {
            std::string message = "no model defines the entity " + text::quoted(entity) +
                                  " that this relationship refers to";
            if (known.empty()) {
                for (std::size_t e = 0; e < entity_names.size(); ++e) {
                    if (entity_tables[e] != k_none)
                        known.push_back(*entity_names[e]);
                }
                // The numbers follow the order in which names were first met; sorting gives
                // closest the same list whatever that order.
                std::sort(known.begin(), known.end());
            }
            const std::string_view close = closest(entity, known);
            if (!close.empty())
                message += "; did you mean " + text::quoted(close) + "?";
            add(source.file, link.entity_place, rule::unknown_entity, std::move(message));
            continue;
        }
        const Table& target = tables[defined];
        // Without names there are no columns to look in; check_table_alone reports the cause in
        // the target's own model.
        if (!target.complete)
            continue;
        const std::string_view target_name = text(target.name);
        // The referenced columns, by position among the target's.
        std::vector<std::uint32_t> referenced;
        std::string wanted_list;
        bool missing = false;
        for (std::uint32_t t = 0; t < link.targets.size; ++t) {
            const std::string_view wanted = text(link_targets[link.targets.first + t]);
            wanted_list += (t == 0 ? "" : ", ") + std::string(wanted);
            std::uint32_t found = k_none;
            for (std::uint32_t c = 0; c < target.columns && found == k_none; ++c) {
                if (text(columns[target.first_column + c].name) == wanted)
                    found = c;
            }
            if (found != k_none) {
                referenced.push_back(found);
                continue;
            }
            // The loop goes on, so that each missing column gets its own finding.
            missing = true;
            std::string message;
            // A derived name gets no suggestion, as the model holds no misspelt word to correct.
            if (link.target_given) {
                message = std::string(target_name) + " has no column " + std::string(wanted) +
                          " for the foreign key to refer to";
                std::vector<std::string_view> names;
                for (std::uint32_t c = 0; c < target.columns; ++c)
                    names.push_back(text(columns[target.first_column + c].name));
                const std::string_view close = closest(wanted, names);
                if (!close.empty())
                    message += "; did you mean " + std::string(close) + "?";
            } else {
                message =
                    "the relationship gives no target_attribute, so its foreign key refers to " +
                    std::string(wanted) + ", which " + std::string(target_name) +
                    " lacks; name the referenced column";
            }
            add(source.file, link.target_place, rule::missing_target_column, std::move(message));
        }
        // referenced has one entry for each target only when none is missing; with a gap,
        // referenced[p] below would pair a source with the wrong column.
        if (missing)
            continue;

        // A foreign key refers to the whole primary key or to a whole unique key, in any order.
        std::vector<std::uint32_t> keys;
        for (std::uint32_t c = 0; c < target.columns; ++c) {
            if (columns[target.first_column + c].primary_key)
                keys.push_back(c);
        }
        // A sorted copy, as referenced must keep the written order for the pairs of types. For a
        // key at positions 0 and 1 named in reverse, referenced is {1, 0} and wanted_set {0, 1}:
        // the key matches, and the first source is still compared with column 1.
        std::vector<std::uint32_t> wanted_set = referenced;
        std::sort(wanted_set.begin(), wanted_set.end());
        const auto same_set = [&](std::vector<std::uint32_t> key) {
            std::sort(key.begin(), key.end());
            return key == wanted_set;
        };
        // An absent primary key must not match an empty reference. Equal vectors also have equal
        // sizes, so a part of a key, or a key with one column more, does not match.
        bool matches = !keys.empty() && same_set(keys);
        for (std::uint32_t u = 0; u < target.uniques && !matches; ++u) {
            const Span& key = unique_keys[target.first_unique + u];
            matches = same_set({unique_columns.begin() + key.first,
                                unique_columns.begin() + key.first + key.size});
        }
        if (!matches) {
            const auto name_of = [&](std::uint32_t c) {
                return std::string(text(columns[target.first_column + c].name));
            };
            std::string message;
            // The messages that explain the primary key fit a single referenced column of a table
            // without unique keys. With a primary key of ID and LINE, a reference to ID alone gets
            // the last of them, with "2 columns (ID, LINE)".
            if (target.uniques != 0 || referenced.size() != 1) {
                message = std::string(target_name) + " has no primary key or unique key of " +
                          (referenced.size() == 1 ? "the column " : "the columns ") + wanted_list +
                          ", so no foreign key can refer to it; mark the attribute unique or "
                          "list the columns under the model's unique";
            } else if (keys.empty()) {
                message = std::string(target_name) +
                          " has no primary key, so no foreign key can refer to " + wanted_list;
            } else if (keys.size() == 1) {
                message = "the primary key of " + std::string(target_name) + " is " +
                          name_of(keys.front()) + ", not " + wanted_list +
                          ": a foreign key must refer to the primary key or a unique key";
            } else {
                std::string list;
                for (std::uint32_t k : keys)
                    list += (list.empty() ? "" : ", ") + name_of(k);
                message = "the primary key of " + std::string(target_name) + " has " +
                          std::to_string(keys.size()) + " columns (" + list +
                          "), so a foreign key cannot refer to " + wanted_list + " alone";
            }
            // A dialect that does not enforce keys differs in severity and text, so Gather keeps
            // it apart from those that do.
            Gather found;
            for (const Dialect* d : dialects) {
                if (d->enforces_keys) {
                    found.add(d->key, rule::target_not_key, message);
                } else {
                    found.add(d->key, rule::target_not_key, Severity::warning,
                              message + " (the database does not enforce keys)");
                }
            }
            add(source.file, link.target_place, found);
        }
        // The types of each pair of columns, as each database compares them.
        const std::uint32_t pairs = std::min(link.sources.size, link.targets.size);
        // When the counts differ, the columns beyond the shorter list have no partner;
        // check_table_alone reports the counts.
        for (std::uint32_t p = 0; p < pairs; ++p) {
            const std::uint32_t s = link_sources[link.sources.first + p];
            if (s == k_none)
                continue;
            const Column& source_column = columns[source.first_column + s];
            const Column& column = columns[target.first_column + referenced[p]];
            Gather found;
            for (std::size_t d = 0; d < dialects.size(); ++d) {
                // A column's types lie side by side in selection order: with types at 6 and two
                // dialects, entries 6 and 7 hold them.
                const std::string& from = types[physical[source_column.types + d]];
                const std::string& to = types[physical[column.types + d]];
                const generators::KeyMatch match = generators::key_match(*dialects[d], from, to);
                if (match == generators::KeyMatch::same)
                    continue;
                std::string message = "the column " + std::string(text(source_column.name)) +
                                      " is " + from + ", but " + std::string(target_name) + "." +
                                      std::string(text(column.name)) + ", which it refers to, is " +
                                      to;
                if (match == generators::KeyMatch::refused) {
                    found.add(dialects[d]->key, rule::key_type_refused,
                              message +
                                  ": the database refuses the foreign key; give both "
                                  "attributes one type and size");
                } else {
                    found.add(dialects[d]->key, rule::type_mismatch,
                              message + ": the database converts the values to compare them");
                }
            }
            add(source.file, link_source_places[link.sources.first + p], found);
        }
    }
}

}  // namespace morvane::check

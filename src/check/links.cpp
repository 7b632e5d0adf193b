#include <algorithm>
#include <string>
#include <vector>

#include "check/index.hpp"
#include "text/utf8.hpp"

namespace morvane::check {

void ProjectCheck::State::check_links() {
    std::vector<std::string_view> known;
    for (const Link& link : links) {
        const Table& source = tables[link.table];
        const std::uint32_t defined = entity_tables[link.entity];
        const std::string& entity = *entity_names[link.entity];
        if (defined == k_none) {
            std::string message = "no model defines the entity " + text::quoted(entity) +
                                  " that this relationship refers to";
            if (known.empty()) {
                for (std::size_t e = 0; e < entity_names.size(); ++e) {
                    if (entity_tables[e] != k_none)
                        known.push_back(*entity_names[e]);
                }
                std::sort(known.begin(), known.end());
            }
            const std::string_view close = closest(entity, known);
            if (!close.empty())
                message += "; did you mean " + text::quoted(close) + "?";
            add(source.file, link.entity_place, rule::unknown_entity, std::move(message));
            continue;
        }
        const Table& target = tables[defined];
        if (!target.complete)
            continue;
        const std::string_view target_name = text(target.name);
        const std::string_view wanted = text(link.target);
        const Column* column = nullptr;
        std::vector<const Column*> keys;
        for (std::uint32_t c = 0; c < target.columns; ++c) {
            const Column& col = columns[target.first_column + c];
            if (column == nullptr && text(col.name) == wanted)
                column = &col;
            if (col.primary_key)
                keys.push_back(&col);
        }
        if (column == nullptr) {
            std::string message;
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
            continue;
        }
        if (keys.size() != 1 || keys.front() != column) {
            std::string message;
            if (keys.empty()) {
                message = std::string(target_name) +
                          " has no primary key, so no foreign key can refer to " +
                          std::string(wanted);
            } else if (keys.size() == 1) {
                message = "the primary key of " + std::string(target_name) + " is " +
                          std::string(text(keys.front()->name)) + ", not " + std::string(wanted) +
                          ": a foreign key must refer to the primary key";
            } else {
                std::string list;
                for (const Column* k : keys)
                    list += (list.empty() ? "" : ", ") + std::string(text(k->name));
                message = "the primary key of " + std::string(target_name) + " has " +
                          std::to_string(keys.size()) + " columns (" + list +
                          "), so a foreign key cannot refer to " + std::string(wanted) + " alone";
            }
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
        if (link.source != k_none) {
            const Column& source_column = columns[source.first_column + link.source];
            Gather found;
            for (std::size_t d = 0; d < dialects.size(); ++d) {
                const std::string& from = types[physical[source_column.types + d]];
                const std::string& to = types[physical[column->types + d]];
                const generators::KeyMatch match = generators::key_match(*dialects[d], from, to);
                if (match == generators::KeyMatch::same)
                    continue;
                std::string message = "the column " + std::string(text(source_column.name)) +
                                      " is " + from + ", but " + std::string(target_name) + "." +
                                      std::string(text(column->name)) +
                                      ", which it refers to, is " + to;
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
            add(source.file, link.source_place, found);
        }
    }
}

}  // namespace morvane::check

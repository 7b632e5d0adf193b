/*
 * Enters the facts of one model file into the shared arrays of the project check. A table's
 * columns, types, unique keys and relationships are appended to flat vectors, and the table or
 * link keeps the start and length of its run, or the start alone for a column's types. Names are
 * interned or numbered on the way, so the checks that follow, such as check_cycles, work on
 * numbers. Each run's start is read before its items are appended.
 */
#include "check/index.hpp"

#include "text/utf8.hpp"

namespace morvane::check {

void ProjectCheck::State::add_table(std::uint32_t file, const Facts& facts) {
    // The table's number is its position in tables, so it is taken before the push.
    const auto index = static_cast<std::uint32_t>(tables.size());
    const std::uint32_t entity = entity_number(facts.entity);
    tables.push_back({.file = file, .place = place_of(facts.entity_mark), .entity = entity});
    // The first table of an entity keeps the entry; a later one of the same entity still gets its
    // own place in tables.
    if (entity_tables[entity] == k_none)
        entity_tables[entity] = index;
    // Without a script the table stays listed but is not marked complete, and check_cycles skips
    // relationships that refer to it.
    if (!facts.script)
        return;
    // try_emplace leaves the earlier entry in place, so a third table with the same script is also
    // reported against the first. A clash does not end the work: the names and links below are
    // still gathered.
    if (const auto [it, inserted] = scripts.try_emplace(*facts.script, index); !inserted) {
        const Table& first = tables[it->second];
        add(file, tables.back().place, rule::script_clash,
            "the entity " + text::quoted(facts.entity) + " writes the script " + *facts.script +
                ", as the entity " + text::quoted(*entity_names[first.entity]) + " at " +
                where(file, first.file, first.place) +
                " does, and one would overwrite the other; rename one of them");
        tables.back().clashes = true;
    }
    if (!facts.table)
        return;
    const generators::TableNames& info = *facts.table;

    // This reference holds only as long as tables does not grow, so nothing may be added to tables
    // below.
    Table& table = tables[index];
    table.name = keep_text(info.table_name);
    table.complete = true;
    table.first_column = static_cast<std::uint32_t>(columns.size());
    table.columns = static_cast<std::uint32_t>(info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        const Facts::Attribute& a = facts.attributes[i];
        // The column records where its types start in physical, which is why it is pushed before
        // they are.
        columns.push_back({keep_text(info.columns[i]), static_cast<std::uint32_t>(physical.size()),
                           a.primary_key});
        for (const std::string& type : a.types)
            physical.push_back(type_number(type));
    }

    // The unique keys whose columns are all the table's, which a foreign key may refer to.
    table.first_unique = static_cast<std::uint32_t>(unique_keys.size());
    for (const std::vector<std::uint32_t>& key : facts.unique_columns) {
        if (key.empty())
            continue;
        // With 7 entries in unique_columns, a key of two columns is stored as start 7 and length
        // 2.
        unique_keys.push_back({static_cast<std::uint32_t>(unique_columns.size()),
                               static_cast<std::uint32_t>(key.size())});
        unique_columns.insert(unique_columns.end(), key.begin(), key.end());
    }
    // Counted by difference because empty keys were skipped, so the size of facts.unique_columns
    // could be too high.
    table.uniques = static_cast<std::uint32_t>(unique_keys.size()) - table.first_unique;

    // The names that the schema keeps apart, in the order of the table's own.
    const Place here = table.place;
    names.push_back({keep_text(info.table_name), Kind::table, index, here});
    if (!info.primary_keys.empty())
        names.push_back({keep_text(info.primary_key_name), Kind::primary_key, index, here});
    // Position i means the same foreign key in relationships, foreign_keys and the leading part of
    // indexes; the three must keep one order.
    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const Facts::Relationship& r = facts.relationships[i];
        const generators::ForeignKeyInfo& fk = info.foreign_keys[i];
        const Place place = place_of(r.entity_mark);
        names.push_back({keep_text(fk.name), Kind::foreign_key, index, place});
        names.push_back({keep_text(info.indexes[i].name), Kind::index, index, place,
                         keep_left_out(facts.index_absent, i)});
        const Span sources{static_cast<std::uint32_t>(link_sources.size()),
                           static_cast<std::uint32_t>(r.sources.size())};
        link_sources.insert(link_sources.end(), r.sources.begin(), r.sources.end());
        // The places get no span of their own, so they line up with link_sources only while a
        // relationship has one mark for each source.
        for (const yaml::Mark& mark : r.source_marks)
            link_source_places.push_back(place_of(mark));
        const Span targets{static_cast<std::uint32_t>(link_targets.size()),
                           static_cast<std::uint32_t>(fk.reference_columns.size())};
        for (const std::string& column : fk.reference_columns)
            link_targets.push_back(keep_text(column));
        // The referred entity is kept by its number, since its table may be added after this one;
        // check_cycles resolves it through entity_tables.
        links.push_back({.table = index,
                         .entity = entity_number(r.entity),
                         .sources = sources,
                         .targets = targets,
                         .entity_place = place,
                         .target_place = place_of(r.target_mark),
                         .target_given = r.target_given,
                         .on_delete = fk.on_delete});
    }
    // The indexes after those of the foreign keys have their marks counted from zero: with 2
    // foreign keys and 5 indexes, i runs from 2 to 4 and reads marks 0 to 2.
    for (std::size_t i = info.foreign_keys.size(); i < info.indexes.size(); ++i) {
        names.push_back({keep_text(info.indexes[i].name), Kind::index, index,
                         place_of(facts.index_marks[i - info.foreign_keys.size()]),
                         keep_left_out(facts.index_absent, i)});
    }
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        const Place place = place_of(facts.attributes[i].mark);
        // An empty name means that the column has no such constraint to enter.
        if (!info.check_names[i].empty())
            names.push_back({keep_text(info.check_names[i]), Kind::check, index, place});
        if (!info.default_names[i].empty()) {
            // The defaults share the slot of index_absent just past the last index: with 5
            // indexes, slots 0 to 4 belong to them and slot 5 to the defaults.
            names.push_back({keep_text(info.default_names[i]), Kind::default_value, index, place,
                             keep_left_out(facts.index_absent, info.indexes.size())});
        }
    }
    for (std::size_t k = 0; k < info.unique_keys.size(); ++k) {
        names.push_back({keep_text(info.unique_keys[k].name), Kind::unique_key, index,
                         place_of(facts.unique_marks[k])});
    }
}

}  // namespace morvane::check

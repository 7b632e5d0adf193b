#include "check/index.hpp"

#include "text/utf8.hpp"

namespace morvane::check {

void ProjectCheck::State::add_table(std::uint32_t file, const parser::LogicalModel& model,
                                    Prepared& prepared) {
    const auto index = static_cast<std::uint32_t>(tables.size());
    const std::uint32_t entity = entity_number(model.entity_name);
    tables.push_back({.file = file, .place = place_of(model.entity_mark), .entity = entity});
    if (entity_tables[entity] == k_none)
        entity_tables[entity] = index;
    if (!prepared.script)
        return;
    if (const auto [it, inserted] = scripts.try_emplace(*prepared.script, index); !inserted) {
        const Table& first = tables[it->second];
        add(file, tables.back().place, Severity::error,
            "the entity " + text::quoted(model.entity_name) + " writes the script " +
                *prepared.script + ", as the entity " + text::quoted(*entity_names[first.entity]) +
                " at " + where(file, first.file, first.place) +
                " does, and one would overwrite the other; rename one of them",
            {}, true);
        tables.back().clashes = true;
    }
    if (!prepared.table)
        return;
    const generators::TableNames& info = *prepared.table;

    Table& table = tables[index];
    table.name = keep_text(info.table_name);
    table.complete = true;
    table.first_column = static_cast<std::uint32_t>(columns.size());
    table.columns = static_cast<std::uint32_t>(info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        columns.push_back({keep_text(info.columns[i]), type_number(model.attributes[i].type),
                           model.attributes[i].primary_key});
    }

    // The names that the schema keeps apart, in the order of the table's own.
    const Place here = table.place;
    names.push_back({keep_text(info.table_name), Kind::table, index, here});
    if (!info.primary_keys.empty())
        names.push_back({keep_text(info.primary_key_name), Kind::primary_key, index, here});
    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        const generators::ForeignKeyInfo& fk = info.foreign_keys[i];
        const Place place = place_of(r.entity, r.mark);
        names.push_back({keep_text(fk.name), Kind::foreign_key, index, place});
        names.push_back(
            {keep_text(info.indexes[i].name), Kind::index, index, place, prepared.index_absent[i]});
        links.push_back({.table = index,
                         .entity = entity_number(r.entity.scalar),
                         .source = prepared.sources[i],
                         .target = keep_text(fk.reference_column),
                         .entity_place = place,
                         .source_place = place_of(r.source_attribute, r.mark),
                         .target_place = place_of(r.target_attribute, r.mark),
                         .target_given = given(r.target_attribute)});
    }
}

}  // namespace morvane::check

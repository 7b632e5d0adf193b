#include "check/project_check.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "check/rules.hpp"
#include "error.hpp"
#include "generators/base.hpp"
#include "parser/model_parser.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"
#include "yaml/scalar_types.hpp"

namespace morvane::check {

namespace {

constexpr std::string_view k_logical_types[] = {"identifier", "text", "boolean",
                                                "integer",    "date", "datetime"};
constexpr std::string_view k_relationship_types[] = {"one-to-many", "many-to-one", "one-to-one",
                                                     "many-to-many"};

// "a, b and c".
std::string listed(std::span<const std::string_view> words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

std::vector<std::string_view> views(std::span<const std::string_view> words) {
    return {words.begin(), words.end()};
}

std::string_view section_name(parser::Section section) {
    switch (section) {
        case parser::Section::attribute:
            return "an attribute";
        case parser::Section::relationship:
            return "a relationship";
        case parser::Section::model:
            break;
    }
    return "the model";
}

yaml::Mark place_of(const yaml::Value& value, yaml::Mark fallback) {
    return value.mark.line != 0 ? value.mark : fallback;
}

bool given(const yaml::Value& value) {
    return value.is_text() && !value.scalar.empty();
}

std::size_t length_in(std::string_view name, Unit unit) {
    if (unit == Unit::bytes || text::is_ascii(name))
        return name.size();
    std::size_t n = 0;
    for (char c : name)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The name as a database that cuts long names keeps it: at most `bytes` bytes, never half a
// character.
std::string_view cut(std::string_view name, std::size_t bytes) {
    if (bytes == 0 || name.size() <= bytes)
        return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string_view advice_for(Kind kind) {
    switch (kind) {
        case Kind::table:
            return "rename the entity or give it an abbreviation";
        case Kind::column:
            return "rename the attribute or give it an abbreviation";
        default:
            return "shorten the table names or change the naming standard";
    }
}

struct Column {
    std::string name{};
    std::string type{};  // the logical type; empty when it is not text
    bool primary_key = false;
};

// What the checks across models need of one model.
struct Table {
    std::uint32_t file = 0;
    yaml::Mark mark{};
    std::string entity{};
    std::string name{};
    std::vector<Column> columns{};
    bool complete = false;  // false when its names could not be made
};

// One relationship, to be checked against the table it refers to once every model is read.
struct Link {
    std::uint32_t table = 0;
    std::string entity{};
    yaml::Mark entity_mark{};
    std::string source_type{};  // the logical type of the source column; empty when unknown
    yaml::Mark source_mark{};
    std::string source{};
    std::string target{};
    yaml::Mark target_mark{};
    bool target_given = false;
};

// A name that must differ from others within the whole schema in some dialect.
struct Name {
    std::string text;
    Kind kind = Kind::table;
    std::uint32_t table = 0;
    yaml::Mark mark;
};

}  // namespace

struct ProjectCheck::State {
    Settings settings;
    std::vector<const Rules*> rules;  // one per dialect selected, in selection order
    std::vector<std::string_view> dialect_keys;
    // For each dialect, per logical type, the type text when the dialect's map has no entry for
    // it and gives its default type; empty otherwise.
    std::vector<std::array<std::string, std::size(k_logical_types)>> default_types;
    // Names are the same in every dialect, so one generator makes them for all.
    std::unique_ptr<generators::BaseGenerator> generator;

    std::vector<std::string> files;
    std::vector<Finding> findings;
    std::vector<Table> tables;
    std::unordered_map<std::string, std::uint32_t> entities, scripts, table_names;
    std::vector<Link> links;
    std::vector<Name> names;

    void add(std::uint32_t file, yaml::Mark mark, Severity severity, std::string message,
             std::string_view dialect = {}, bool stops_build = false) {
        findings.push_back({.file = files[file],
                            .mark = mark,
                            .severity = severity,
                            .message = std::move(message),
                            .dialects = std::string(dialect),
                            .stops_build = stops_build});
    }

    // Where another place is, as a message names it: "line 5" in the same file.
    std::string where(std::uint32_t from, std::uint32_t file, yaml::Mark mark) const {
        std::string out;
        if (file != from) {
            out = files[file];
            if (mark.line != 0)
                out += ':' + std::to_string(mark.line) + ':' + std::to_string(mark.column);
            return out;
        }
        return "line " + std::to_string(mark.line);
    }

    void check_notes(std::uint32_t file, const parser::LogicalModel& model);
    void check_values(std::uint32_t file, const parser::LogicalModel& model);
    void check_table(std::uint32_t file, const parser::LogicalModel& model);
    void check_identifier(std::uint32_t file, const Rules& rules, Kind kind, std::string_view name,
                          yaml::Mark mark);
    void check_table_namespaces(std::uint32_t file, std::uint32_t table,
                                const std::vector<Name>& own);
    void check_links();
    void check_cycles();
    void check_schema_namespaces();
    void collide(const Rules& rules, const std::vector<const Name*>& names, bool per_table);
};

void ProjectCheck::State::check_notes(std::uint32_t file, const parser::LogicalModel& model) {
    for (const parser::ReaderNote& note : model.notes) {
        if (note.kind == parser::ReaderNote::Kind::unknown_key) {
            const std::span<const std::string_view> known = parser::known_keys(note.section);
            std::string message = "unknown key '" + note.value.scalar + "' in " +
                                  std::string(section_name(note.section));
            const std::string_view close = closest(note.value.scalar, views(known));
            if (!close.empty()) {
                message += ": did you mean '" + std::string(close) + "'?";
            } else {
                message += "; the keys read there are " + listed(known);
            }
            add(file, note.value.mark, Severity::warning, std::move(message));
        } else {
            const bool counts = yaml::is_truthy(note.value);
            add(file, note.value.mark, Severity::warning,
                "'" + std::string(note.field) + "' is " + yaml::describe(note.value) +
                    ", which counts as " + (counts ? "true" : "false") + "; write true or false");
        }
    }
}

void ProjectCheck::State::check_values(std::uint32_t file, const parser::LogicalModel& model) {
    const std::string types = listed(k_logical_types);
    for (const parser::Attribute& a : model.attributes) {
        const bool known =
            a.type.is_text() && std::find(std::begin(k_logical_types), std::end(k_logical_types),
                                          a.type.scalar) != std::end(k_logical_types);
        if (!known) {
            std::string message;
            if (a.type.is_text()) {
                message = "the type " + yaml::quoted(a.type.scalar) + " is not one of " + types +
                          ", so the column gets each dialect's text type";
                const std::string_view close = closest(a.type.scalar, views(k_logical_types));
                if (!close.empty())
                    message += "; did you mean " + yaml::quoted(close) + "?";
            } else {
                message = "the type is " + yaml::describe(a.type) + ", not one of " + types +
                          ", so the column gets each dialect's text type";
            }
            add(file, place_of(a.type, a.mark), Severity::warning, std::move(message));
        }
        if (!a.length.is_null()) {
            add(file, a.length.mark, Severity::warning,
                "no script reads 'length': a text column gets its dialect's text type whatever "
                "the length");
        }
    }
    for (const parser::Relationship& r : model.relationships) {
        const bool known =
            r.type.is_text() &&
            std::find(std::begin(k_relationship_types), std::end(k_relationship_types),
                      text::to_lower(r.type.scalar)) != std::end(k_relationship_types);
        if (known)
            continue;
        std::string message = "the relationship type ";
        message += r.type.is_text() ? yaml::quoted(r.type.scalar) + " is not"
                                    : "is " + yaml::describe(r.type) + ", not";
        message +=
            " one of " + listed(k_relationship_types) + ", so the diagram draws it as one-to-many";
        if (r.type.is_text()) {
            const std::string_view close = closest(r.type.scalar, views(k_relationship_types));
            if (!close.empty())
                message += "; did you mean " + yaml::quoted(close) + "?";
        }
        add(file, place_of(r.type, r.mark), Severity::warning, std::move(message));
    }
}

void ProjectCheck::State::check_identifier(std::uint32_t file, const Rules& rules, Kind kind,
                                           std::string_view name, yaml::Mark mark) {
    const std::string what = "the " + std::string(kind_name(kind)) + " name " + std::string(name);
    if (std::binary_search(rules.reserved_words.begin(), rules.reserved_words.end(), name)) {
        add(file, mark, Severity::error,
            what + " is a reserved word; " + std::string(advice_for(kind)), rules.key);
    }
    if (rules.max_length != 0) {
        const std::size_t length = length_in(name, rules.unit);
        const std::string_view unit = rules.unit == Unit::bytes ? " bytes" : " characters";
        if (length > rules.max_length) {
            add(file, mark, Severity::error,
                what + " is " + std::to_string(length) + std::string(unit) +
                    " long, over the limit of " + std::to_string(rules.max_length) +
                    std::string(unit) + "; " + std::string(advice_for(kind)),
                rules.key);
        }
    }
    if (rules.old_max_bytes != 0 && name.size() > rules.old_max_bytes) {
        add(file, mark, Severity::warning,
            what + " is " + std::to_string(name.size()) + " bytes long; " +
                std::string(rules.old_releases) + " allows " + std::to_string(rules.old_max_bytes),
            rules.key);
    }
    if (!text::is_ascii(name)) {
        if (rules.ascii_only) {
            add(file, mark, Severity::error,
                what +
                    " holds letters outside A-Z, which a name without quotes cannot hold "
                    "here; " +
                    std::string(advice_for(kind)),
                rules.key);
        } else if (rules.folds_ascii_only) {
            add(file, mark, Severity::warning,
                what +
                    " holds letters outside A-Z, which the database does not fold to lower "
                    "case: a query must write them exactly as the script does",
                rules.key);
        }
    }
    if (rules.starts_with_letter && !name.empty() && name.front() == '_') {
        add(file, mark, Severity::error,
            what +
                " begins with an underscore, but a name without quotes must begin with a "
                "letter; " +
                std::string(advice_for(kind)),
            rules.key);
    }
}

void ProjectCheck::State::collide(const Rules& rules, const std::vector<const Name*>& names,
                                  bool per_table) {
    for (const Namespace& ns : rules.namespaces) {
        if (ns.per_table != per_table)
            continue;
        std::unordered_map<std::string_view, const Name*> taken;
        for (const Name* n : names) {
            if ((ns.kinds & static_cast<std::uint8_t>(n->kind)) == 0)
                continue;
            if (n->kind == Kind::index && !rules.creates_indexes)
                continue;
            const std::string_view key = cut(n->text, rules.cut_bytes);
            const auto [it, inserted] = taken.try_emplace(key, n);
            if (inserted)
                continue;
            const Name& first = *it->second;
            // Two tables or two columns of one name collide in every dialect alike, and are
            // reported once for all of them.
            const bool same_kind_everywhere =
                first.kind == n->kind && (n->kind == Kind::table || n->kind == Kind::column);
            if (same_kind_everywhere && first.text == n->text)
                continue;
            const std::uint32_t file = tables[n->table].file;
            const std::string there = where(file, tables[first.table].file, first.mark);
            std::string message = "the " + std::string(kind_name(n->kind)) + " name " + n->text;
            if (first.text == n->text) {
                message +=
                    " is taken by the " + std::string(kind_name(first.kind)) + " at " + there;
            } else {
                message += " is cut to " + std::to_string(rules.cut_bytes) + " bytes, " +
                           std::string(key) + ", as the " + std::string(kind_name(first.kind)) +
                           " name " + first.text + " at " + there + " is";
            }
            add(file, n->mark, Severity::error, std::move(message), rules.key);
        }
    }
}

void ProjectCheck::State::check_table_namespaces(std::uint32_t, std::uint32_t,
                                                 const std::vector<Name>& own) {
    std::vector<const Name*> names;
    names.reserve(own.size());
    for (const Name& n : own)
        names.push_back(&n);
    for (const Rules* r : rules)
        collide(*r, names, true);
}

void ProjectCheck::State::check_table(std::uint32_t file, const parser::LogicalModel& model) {
    const auto index = static_cast<std::uint32_t>(tables.size());
    tables.push_back({.file = file, .mark = model.entity_mark, .entity = model.entity_name});
    entities.try_emplace(model.entity_name, index);

    const std::optional<std::string> script = generators::script_file_name(model.entity_name);
    if (!script) {
        const std::string lowered = text::to_lower(model.entity_name);
        std::string why = "it holds a \"..\" part, which would lead out of the dialect folder";
        if (lowered.find('\0') != std::string::npos) {
            why = "it holds a NUL character";
        } else if (lowered.starts_with('/')) {
            why = "it begins with a slash";
        }
        add(file, model.entity_mark, Severity::error,
            "the entity name " + yaml::quoted(model.entity_name) +
                " cannot name a script file: " + why + "; rename the entity",
            {}, true);
        return;
    }
    bool same_script = false;
    if (const auto [it, inserted] = scripts.try_emplace(*script, index); !inserted) {
        const Table& first = tables[it->second];
        add(file, model.entity_mark, Severity::error,
            "the entity " + yaml::quoted(model.entity_name) + " writes the script " + *script +
                ", as the entity " + yaml::quoted(first.entity) + " at " +
                where(file, first.file, first.mark) +
                " does, and one would overwrite the other; rename one of them",
            {}, true);
        same_script = true;
    }

    generators::TableInfo info;
    try {
        info = generator->get_table(model);
    } catch (const Error& e) {
        const Located at = split_location(e.what());
        add(file, at.mark.line != 0 ? at.mark : yaml::Mark{}, Severity::error,
            std::string(at.message), {}, true);
        return;
    }
    Table& table = tables[index];
    table.name = info.table_name;
    table.complete = true;

    if (const auto [it, inserted] = table_names.try_emplace(info.table_name, index);
        !inserted && !same_script) {
        const Table& first = tables[it->second];
        add(file, model.entity_mark, Severity::error,
            "the entity " + yaml::quoted(model.entity_name) + " becomes the table " +
                info.table_name + ", as the entity " + yaml::quoted(first.entity) + " at " +
                where(file, first.file, first.mark) +
                " does; rename one of them or give it an "
                "abbreviation");
    }

    // Names within the table, for its own namespaces; those of the schema are kept for later.
    std::vector<Name> own;
    own.reserve(info.columns.size() + 1 + 2 * info.foreign_keys.size());
    std::unordered_map<std::string_view, std::size_t> columns;
    table.columns.reserve(info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const generators::ColumnInfo& c = info.columns[i];
        const yaml::Mark mark = place_of(a.name, a.mark);
        table.columns.push_back(
            {c.name, a.type.is_text() ? a.type.scalar : std::string(), c.primary_key});
        if (c.name.empty()) {
            add(file, mark, Severity::error,
                "the attribute has no name, so its column would have none; give it a name");
            continue;
        }
        own.push_back({c.name, Kind::column, index, mark});
        if (const auto [it, inserted] = columns.try_emplace(c.name, i); !inserted) {
            const parser::Attribute& first = model.attributes[it->second];
            add(file, mark, Severity::error,
                "the attribute " + yaml::quoted(a.name.scalar) + " becomes the column " + c.name +
                    ", as the attribute " + yaml::quoted(first.name.scalar) + " at " +
                    where(file, file, place_of(first.name, first.mark)) +
                    " does; rename one of them");
        }
    }

    names.push_back({info.table_name, Kind::table, index, model.entity_mark});
    own.push_back(names.back());
    if (!info.primary_keys.empty()) {
        names.push_back({generator->get_primary_key_name(info.table_name), Kind::primary_key, index,
                         model.entity_mark});
        own.push_back(names.back());
    }

    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        const generators::ForeignKeyInfo& fk = info.foreign_keys[i];
        const yaml::Mark mark = place_of(r.entity, r.mark);
        names.push_back({fk.name, Kind::foreign_key, index, mark});
        own.push_back(names.back());
        names.push_back({info.indexes[i].name, Kind::index, index, mark});
        own.push_back(names.back());

        Link link{.table = index,
                  .entity = r.entity.scalar,
                  .entity_mark = mark,
                  .source_mark = place_of(r.source_attribute, r.mark),
                  .source = fk.column,
                  .target = fk.reference_column,
                  .target_mark = place_of(r.target_attribute, r.mark),
                  .target_given = given(r.target_attribute)};
        const auto column = columns.find(fk.column);
        if (column == columns.end()) {
            std::string message;
            if (given(r.source_attribute)) {
                message =
                    "the source column " + fk.column + " is not a column of " + info.table_name;
                std::vector<std::string_view> names_written;
                for (const parser::Attribute& a : model.attributes) {
                    if (a.name.is_text())
                        names_written.push_back(a.name.scalar);
                }
                const std::string_view close = closest(r.source_attribute.scalar, names_written);
                if (!close.empty())
                    message += "; did you mean " + yaml::quoted(close) + "?";
            } else {
                message = "the relationship gives no source_attribute, so its column is " +
                          fk.column + ", which " + info.table_name +
                          " lacks; name the column that holds the reference";
            }
            add(file, link.source_mark, Severity::error, std::move(message));
        } else {
            link.source_type = table.columns[column->second].type;
            if (!given(r.source_attribute) && table.columns[column->second].primary_key) {
                add(file, r.mark, Severity::warning,
                    "the relationship gives no source_attribute, so its column is " + fk.column +
                        ", the table's own primary key; name the column that holds the "
                        "reference");
            }
        }
        links.push_back(std::move(link));
    }

    for (std::size_t d = 0; d < rules.size(); ++d) {
        const Rules& r = *rules[d];
        for (const Name& n : own) {
            if (n.kind == Kind::index && !r.creates_indexes)
                continue;
            check_identifier(file, r, n.kind, n.text, n.mark);
        }
        for (std::size_t i = 0; i < model.attributes.size(); ++i) {
            const parser::Attribute& a = model.attributes[i];
            if (!a.type.is_text())
                continue;
            for (std::size_t t = 0; t < std::size(k_logical_types); ++t) {
                if (a.type.scalar != k_logical_types[t] || default_types[d][t].empty())
                    continue;
                add(file, a.type.mark, Severity::warning,
                    "the " + a.type.scalar + " column " + info.columns[i].name + " becomes " +
                        default_types[d][t] + ", a text column: the type map has no " +
                        a.type.scalar + " type",
                    r.key);
            }
        }
    }
    check_table_namespaces(file, index, own);
}

void ProjectCheck::State::check_links() {
    std::vector<std::string_view> known;
    for (const Link& link : links) {
        const Table& source = tables[link.table];
        const auto found = entities.find(link.entity);
        if (found == entities.end()) {
            std::string message;
            if (link.entity.empty()) {
                message = "the relationship names no entity; give it 'entity'";
            } else {
                message = "no model defines the entity " + yaml::quoted(link.entity) +
                          " that this relationship refers to";
                if (known.empty()) {
                    for (const auto& [name, at] : entities)
                        known.push_back(name);
                    std::sort(known.begin(), known.end());
                }
                const std::string_view close = closest(link.entity, known);
                if (!close.empty())
                    message += "; did you mean " + yaml::quoted(close) + "?";
            }
            add(source.file, link.entity_mark, Severity::error, std::move(message));
            continue;
        }
        const Table& target = tables[found->second];
        if (!target.complete)
            continue;
        const Column* column = nullptr;
        std::vector<const Column*> keys;
        for (const Column& c : target.columns) {
            if (c.name == link.target && column == nullptr)
                column = &c;
            if (c.primary_key)
                keys.push_back(&c);
        }
        if (column == nullptr) {
            std::string message;
            if (link.target_given) {
                message = target.name + " has no column " + link.target +
                          " for the foreign key to refer to";
                std::vector<std::string_view> names;
                for (const Column& c : target.columns)
                    names.push_back(c.name);
                const std::string_view close = closest(link.target, names);
                if (!close.empty())
                    message += "; did you mean " + std::string(close) + "?";
            } else {
                message =
                    "the relationship gives no target_attribute, so its foreign key refers "
                    "to " +
                    link.target + ", which " + target.name + " lacks; name the referenced column";
            }
            add(source.file, link.target_mark, Severity::error, std::move(message));
            continue;
        }
        if (keys.size() != 1 || keys.front() != column) {
            std::string message;
            if (keys.empty()) {
                message = target.name + " has no primary key, so no foreign key can refer to " +
                          link.target;
            } else if (keys.size() == 1) {
                message = "the primary key of " + target.name + " is " + keys.front()->name +
                          ", not " + link.target + ": a foreign key must refer to the primary key";
            } else {
                std::string columns;
                for (const Column* k : keys)
                    columns += (columns.empty() ? "" : ", ") + k->name;
                message = "the primary key of " + target.name + " has " +
                          std::to_string(keys.size()) + " columns (" + columns +
                          "), so a foreign key cannot refer to " + link.target + " alone";
            }
            for (const Rules* r : rules) {
                add(source.file, link.target_mark,
                    r->enforces_keys ? Severity::error : Severity::warning,
                    r->enforces_keys ? message : message + " (the database does not enforce keys)",
                    r->key);
            }
        }
        if (!link.source_type.empty() && !column->type.empty() &&
            link.source_type != column->type) {
            add(source.file, link.source_mark, Severity::warning,
                "the column " + link.source + " is of type " + link.source_type + ", but " +
                    target.name + "." + column->name + ", which it refers to, is of type " +
                    column->type);
        }
    }
}

void ProjectCheck::State::check_cycles() {
    // The foreign keys between tables, self-references left out: those run inline.
    const std::size_t n = tables.size();
    std::vector<std::uint32_t> first(n + 1, 0), edge_link;
    std::vector<std::uint32_t> edge_to;
    {
        std::vector<std::uint32_t> targets(links.size(), UINT32_MAX);
        for (std::size_t i = 0; i < links.size(); ++i) {
            const auto found = entities.find(links[i].entity);
            if (found != entities.end() && found->second != links[i].table &&
                tables[found->second].complete) {
                targets[i] = found->second;
                ++first[links[i].table + 1];
            }
        }
        for (std::size_t t = 0; t < n; ++t)
            first[t + 1] += first[t];
        edge_to.resize(first[n]);
        edge_link.resize(first[n]);
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (targets[i] == UINT32_MAX)
                continue;
            const std::uint32_t at = fill[links[i].table]++;
            edge_to[at] = targets[i];
            edge_link[at] = static_cast<std::uint32_t>(i);
        }
    }

    // Tarjan's strongly connected components, with an explicit stack: a long chain of
    // references must not exhaust the call stack.
    constexpr std::uint32_t unseen = UINT32_MAX;
    std::vector<std::uint32_t> order(n, unseen), low(n, 0), component(n, unseen);
    std::vector<bool> on_stack(n, false);
    std::vector<std::uint32_t> stack;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // table, next edge
    std::uint32_t counter = 0;
    std::vector<std::vector<std::uint32_t>> cyclic;  // components of more than one table
    for (std::uint32_t root = 0; root < n; ++root) {
        if (order[root] != unseen)
            continue;
        calls.push_back({root, first[root]});
        order[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!calls.empty()) {
            auto& [v, next] = calls.back();
            if (next < first[v + 1]) {
                const std::uint32_t w = edge_to[next++];
                if (order[w] == unseen) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    calls.push_back({w, first[w]});
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            const std::uint32_t done = v;
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            if (low[done] != order[done])
                continue;
            std::vector<std::uint32_t> members;
            std::uint32_t w = 0;
            do {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                component[w] = static_cast<std::uint32_t>(cyclic.size());
                members.push_back(w);
            } while (w != done);
            if (members.size() > 1) {
                cyclic.push_back(std::move(members));
            } else {
                component[done] = unseen;
            }
        }
    }

    // One finding per component, at the first table's relationship that starts a shortest cycle
    // back to it.
    for (std::size_t c = 0; c < cyclic.size(); ++c) {
        const std::uint32_t start = *std::min_element(cyclic[c].begin(), cyclic[c].end());
        std::unordered_map<std::uint32_t, std::uint32_t> came_by;  // table -> edge
        std::vector<std::uint32_t> queue = {start};
        bool closed = false;
        std::uint32_t closing = 0;
        for (std::size_t head = 0; head < queue.size() && !closed; ++head) {
            const std::uint32_t v = queue[head];
            for (std::uint32_t e = first[v]; e < first[v + 1]; ++e) {
                const std::uint32_t w = edge_to[e];
                if (component[w] != c)
                    continue;
                if (w == start) {
                    closed = true;
                    closing = e;
                    break;
                }
                if (came_by.try_emplace(w, e).second)
                    queue.push_back(w);
            }
        }
        // The edges from the start back to it, in order.
        std::vector<std::uint32_t> path = {closing};
        for (std::uint32_t v = links[edge_link[closing]].table; v != start;) {
            const std::uint32_t e = came_by.at(v);
            path.push_back(e);
            v = links[edge_link[e]].table;
        }
        std::reverse(path.begin(), path.end());
        std::string cycle = tables[start].entity;
        for (std::uint32_t e : path)
            cycle += " \u2192 " + tables[edge_to[e]].entity;
        std::string message = "the foreign keys " + cycle +
                              " form a cycle: the per-entity scripts of these tables cannot run "
                              "one after another in any order";
        if (cyclic[c].size() > path.size()) {
            message += " (" + std::to_string(cyclic[c].size()) +
                       " tables are bound together by such cycles)";
        }
        const Link& opening = links[edge_link[path.front()]];
        add(tables[start].file, opening.entity_mark, Severity::warning, std::move(message));
    }
}

void ProjectCheck::State::check_schema_namespaces() {
    std::vector<const Name*> all;
    all.reserve(names.size());
    for (const Name& n : names)
        all.push_back(&n);
    for (const Rules* r : rules)
        collide(*r, all, false);
}

ProjectCheck::ProjectCheck(const Settings& settings) : m(std::make_unique<State>()) {
    m->settings = settings;
    m->files.push_back(settings.config_file);
    for (const generators::Dialect* d : settings.dialects) {
        if (std::find(m->dialect_keys.begin(), m->dialect_keys.end(), d->key) !=
            m->dialect_keys.end())
            continue;
        m->dialect_keys.push_back(d->key);
        m->rules.push_back(&rules_of(*d));
        // The dialect's type for each logical type, beside its default: a logical type that
        // gets the default, other than text itself, has no entry of its own.
        const auto generator = d->make(settings.abbreviations, settings.naming);
        parser::LogicalModel probe{.entity_name = "probe"};
        for (std::string_view type : k_logical_types) {
            probe.attributes.push_back({.name = yaml::Value::make_text("c"),
                                        .type = yaml::Value::make_text(std::string(type))});
        }
        probe.attributes.push_back(
            {.name = yaml::Value::make_text("c"), .type = yaml::Value::make_null()});
        const std::vector<generators::ColumnInfo> columns = generator->get_columns(probe);
        auto& defaults = m->default_types.emplace_back();
        for (std::size_t t = 0; t < std::size(k_logical_types); ++t) {
            if (k_logical_types[t] != "text" && columns[t].type == columns.back().type)
                defaults[t] = columns[t].type;
        }
        if (!m->generator)
            m->generator = d->make(settings.abbreviations, settings.naming);
    }
    if (m->rules.empty()) {
        m->add(0, settings.dialects_mark, Severity::warning,
               "no dialect is selected, so build writes no scripts; list them under dialects "
               "(oracle, snowflake, postgres, sqlserver)");
    }
}

ProjectCheck::~ProjectCheck() = default;

void ProjectCheck::add_failure(std::string file, std::string_view message) {
    const auto index = static_cast<std::uint32_t>(m->files.size());
    m->files.push_back(std::move(file));
    const Located at = split_location(message);
    m->add(index, at.mark, Severity::error, std::string(at.message), {}, true);
}

void ProjectCheck::add_model(std::string file, const parser::LogicalModel& model) {
    const auto index = static_cast<std::uint32_t>(m->files.size());
    m->files.push_back(std::move(file));
    m->check_notes(index, model);
    m->check_values(index, model);
    // Without a dialect no script is written, and no database has names to refuse.
    if (!m->rules.empty())
        m->check_table(index, model);
}

void ProjectCheck::add_finding(Finding finding) {
    m->findings.push_back(std::move(finding));
}

std::vector<Finding> ProjectCheck::finish() {
    const Settings& s = m->settings;
    if (!s.models_dir_problem.empty()) {
        m->add(0, s.models_dir_mark, Severity::error,
               "the models folder " + s.models_dir + " " + s.models_dir_problem, {}, true);
    } else if (m->files.size() == 1) {
        m->add(0, s.models_dir_mark, Severity::warning,
               "the models folder " + s.models_dir + " holds no model files (*.y*ml)");
    }
    m->check_links();
    m->check_cycles();
    m->check_schema_namespaces();
    std::vector<Finding> findings = std::move(m->findings);
    sort_findings(findings, m->dialect_keys);
    return findings;
}

std::vector<Finding> check_models(const Settings& settings, const std::vector<ModelFile>& models) {
    ProjectCheck check(settings);
    for (const ModelFile& m : models)
        check.add_model(m.file, m.model);
    return check.finish();
}

}  // namespace morvane::check

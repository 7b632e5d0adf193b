#include "check/project_check.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "error.hpp"
#include "generators/base.hpp"
#include "parser/model_parser.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::check {

namespace {

constexpr std::string_view k_relationship_types[] = {"one-to-many", "many-to-one", "one-to-one",
                                                     "many-to-many"};
constexpr std::uint32_t k_none = UINT32_MAX;

using generators::Dialect;
using Kind = generators::ObjectKind;

// The logical types: those that some dialect's type map lists, in the order of the maps.
const std::vector<std::string_view>& logical_types() {
    static const std::vector<std::string_view> types = [] {
        std::vector<std::string_view> out;
        for (const Dialect& d : generators::dialects()) {
            for (const generators::TypeName& t : d.types) {
                if (std::find(out.begin(), out.end(), t.logical) == out.end())
                    out.push_back(t.logical);
            }
        }
        return out;
    }();
    return types;
}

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
    }
    return "name";
}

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

bool given(const yaml::Value& value) {
    return value.is_text() && !value.scalar.empty();
}

// The bytes to which the dialect cuts a longer name; 0 when it refuses it instead.
std::size_t cut_bytes(const Dialect& d) {
    return d.identifier_limit.over == generators::OverLimit::truncated ? d.identifier_limit.length
                                                                       : 0;
}

// The name as a database that cuts long names keeps it: at most `bytes` bytes, never half a
// character; the whole name when `bytes` is 0.
std::string_view cut(std::string_view name, std::size_t bytes) {
    return bytes == 0 ? name : text::utf8_prefix(name, bytes);
}

// "the foreign-key name FK_A_B".
std::string the_name(Kind kind, std::string_view name) {
    const std::string_view what = kind == Kind::primary_key   ? "primary-key"
                                  : kind == Kind::foreign_key ? "foreign-key"
                                                              : kind_name(kind);
    return "the " + std::string(what) + " name " + std::string(name);
}

std::string_view advice_for(Kind kind) {
    switch (kind) {
        case Kind::table:
            return "rename the entity or give it an abbreviation";
        case Kind::column:
            return "rename the attribute or give it an abbreviation";
        default:
            return "rename the entity or change the prefix or suffix in the naming standard";
    }
}

// A place in a model file, in half the room of a yaml::Mark: the index holds many.
struct Place {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

Place place_of(yaml::Mark mark) {
    return {static_cast<std::uint32_t>(mark.line), static_cast<std::uint32_t>(mark.column)};
}

// Where a value is written, or where its entry starts when the key is absent.
Place place_of(const yaml::Value& value, yaml::Mark entry) {
    return place_of(value.mark.line != 0 ? value.mark : entry);
}

yaml::Mark mark_of(Place place) {
    return {place.line, place.column};
}

// A text kept in the index's one buffer.
struct Text {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct Column {
    Text name{};
    std::uint32_t type = k_none;  // the logical type, by its number; k_none when it is not text
    bool primary_key = false;
};

// What the checks across models need of one model.
struct Table {
    std::uint32_t file = 0;
    Place place{};
    std::uint32_t entity = 0;
    Text name{};
    std::uint32_t first_column = 0;
    std::uint32_t columns = 0;
    bool complete = false;  // false when its names could not be made
    bool clashes = false;   // its script is another model's, which is reported already
};

// One relationship, checked against the table it refers to once every model is read.
struct Link {
    std::uint32_t table = 0;
    std::uint32_t entity = 0;
    std::uint32_t source = k_none;  // the source column among the table's; k_none when missing
    Text target{};
    Place entity_place{};
    Place source_place{};
    Place target_place{};
    bool target_given = false;
};

// A name that must differ from others within the whole schema in some dialect.
struct Name {
    Text text{};
    Kind kind = Kind::table;
    std::uint32_t table = 0;
    Place place{};
    std::uint8_t absent = 0;  // bit d: the script of the d-th dialect selected does not make it
};

// A name of one table, while its model is at hand.
struct OwnName {
    std::string_view text;
    Kind kind = Kind::table;
    Place place{};
    std::uint8_t absent = 0;
};

// The findings at one place, each with the dialects it holds for, in selection order.
class Gather {
  public:
    void add(std::string_view dialect, Severity severity, std::string message) {
        for (Item& item : m_items) {
            if (item.severity == severity && item.message == message) {
                item.dialects += ", ";
                item.dialects += dialect;
                return;
            }
        }
        m_items.push_back({severity, std::move(message), std::string(dialect)});
    }

    struct Item {
        Severity severity;
        std::string message;
        std::string dialects;
    };
    std::vector<Item>& items() { return m_items; }

  private:
    std::vector<Item> m_items;
};

// Where the findings of one model, or of the whole project, go, and the counts of those kept or
// not.
struct Collector {
    ProjectCheck::Keep keep;
    std::vector<Finding>& findings;
    std::size_t& errors;
    std::size_t& warnings;
    const std::string& file;

    void add(Place place, Severity severity, std::string message, std::string dialects = {},
             bool stops_build = false) {
        (severity == Severity::error ? errors : warnings) += 1;
        if (keep == ProjectCheck::Keep::refusals && !stops_build)
            return;
        findings.push_back({.file = file,
                            .mark = mark_of(place),
                            .severity = severity,
                            .message = std::move(message),
                            .dialects = std::move(dialects),
                            .stops_build = stops_build});
    }
    void add(Place place, Gather& gathered) {
        for (Gather::Item& item : gathered.items())
            add(place, item.severity, std::move(item.message), std::move(item.dialects));
    }
};

}  // namespace

struct ProjectCheck::State {
    Settings settings;
    Keep keep = Keep::all;
    std::vector<const Dialect*> dialects;  // those selected, each once, in selection order
    // Names are the same in every dialect, so one generator makes them for all, of a dialect that
    // makes every index; a dialect that leaves some out has its own generator to tell which.
    std::unique_ptr<generators::BaseGenerator> generator;
    std::vector<std::unique_ptr<generators::BaseGenerator>> index_generators;

    std::vector<std::string> files;
    std::vector<Finding> findings;
    std::size_t errors = 0;
    std::size_t warnings = 0;

    std::string buffer;  // every Text
    std::vector<Table> tables;
    std::vector<Column> columns;
    std::vector<Link> links;
    std::vector<Name> names;
    // Entity names, defined or referred to, by number; the table of each number that defines it.
    std::unordered_map<std::string, std::uint32_t> entity_numbers;
    std::vector<const std::string*> entity_names;
    std::vector<std::uint32_t> entity_tables;
    std::unordered_map<std::string, std::uint32_t> scripts;  // script file name -> table
    std::unordered_map<std::string, std::uint32_t> type_numbers;
    std::vector<std::string> types;

    std::string_view text(Text t) const {
        return std::string_view(buffer).substr(t.offset, t.size);
    }
    Text keep_text(std::string_view s) {
        const Text t{static_cast<std::uint32_t>(buffer.size()),
                     static_cast<std::uint32_t>(s.size())};
        buffer += s;
        return t;
    }
    std::uint32_t entity_number(const std::string& name) {
        const auto [it, inserted] =
            entity_numbers.try_emplace(name, static_cast<std::uint32_t>(entity_names.size()));
        if (inserted) {
            entity_names.push_back(&it->first);
            entity_tables.push_back(k_none);
        }
        return it->second;
    }
    std::uint32_t type_number(const yaml::Value& type) {
        if (!type.is_text())
            return k_none;
        const auto [it, inserted] =
            type_numbers.try_emplace(type.scalar, static_cast<std::uint32_t>(types.size()));
        if (inserted)
            types.push_back(type.scalar);
        return it->second;
    }

    Collector to(std::uint32_t file) { return {keep, findings, errors, warnings, files[file]}; }
    void add(std::uint32_t file, Place place, Severity severity, std::string message,
             std::string dialects = {}, bool stops_build = false) {
        to(file).add(place, severity, std::move(message), std::move(dialects), stops_build);
    }
    void add(std::uint32_t file, Place place, Gather& gathered) { to(file).add(place, gathered); }

    // Where another place is, as a message names it: "line 5" in the same file.
    std::string where(std::uint32_t from, std::uint32_t file, Place place) const {
        if (file == from)
            return "line " + std::to_string(place.line);
        std::string out = files[file];
        if (place.line != 0)
            out += ':' + std::to_string(place.line) + ':' + std::to_string(place.column);
        return out;
    }

    void check_table_alone(Collector& out, const parser::LogicalModel& model,
                           Prepared& prepared) const;
    void add_table(std::uint32_t file, const parser::LogicalModel& model, Prepared& prepared);
    void check_links();
    void check_cycles();
    void check_schema_namespaces();
};

namespace {

void check_notes(Collector& out, const parser::LogicalModel& model) {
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
            out.add(place_of(note.value.mark), Severity::warning, std::move(message));
        } else {
            const bool counts = yaml::is_truthy(note.value);
            out.add(place_of(note.value.mark), Severity::warning,
                    "'" + std::string(note.field) + "' is " + yaml::describe(note.value) +
                        ", which counts as " + (counts ? "true" : "false") +
                        "; write true or false");
        }
    }
}

void check_values(Collector& out, const parser::LogicalModel& model) {
    for (const parser::Attribute& a : model.attributes) {
        const std::vector<std::string_view>& types = logical_types();
        const bool known =
            a.type.is_text() && std::find(types.begin(), types.end(), a.type.scalar) != types.end();
        if (!known) {
            std::string message = "the type ";
            message += a.type.is_text() ? text::quoted(a.type.scalar) + " is not"
                                        : "is " + yaml::describe(a.type) + ", not";
            message += " one of " + listed(types) + ", so the column gets each dialect's text type";
            if (a.type.is_text()) {
                const std::string_view close = closest(a.type.scalar, types);
                if (!close.empty())
                    message += "; did you mean " + text::quoted(close) + "?";
            }
            out.add(place_of(a.type, a.mark), Severity::warning, std::move(message));
        }
        if (!a.length.is_null()) {
            out.add(place_of(a.length.mark), Severity::warning,
                    "no script reads 'length': a text column gets its dialect's text type whatever "
                    "the length");
        }
    }
    for (const parser::Relationship& r : model.relationships) {
        // The diagram reads the type in any case.
        const bool known =
            r.type.is_text() &&
            std::find(std::begin(k_relationship_types), std::end(k_relationship_types),
                      text::to_lower(r.type.scalar)) != std::end(k_relationship_types);
        if (known)
            continue;
        std::string message = "the relationship type ";
        message += r.type.is_text() ? text::quoted(r.type.scalar) + " is not"
                                    : "is " + yaml::describe(r.type) + ", not";
        message +=
            " one of " + listed(k_relationship_types) + ", so the diagram draws it as one-to-many";
        if (r.type.is_text()) {
            const std::string_view close = closest(r.type.scalar, views(k_relationship_types));
            if (!close.empty())
                message += "; did you mean " + text::quoted(close) + "?";
        }
        out.add(place_of(r.type, r.mark), Severity::warning, std::move(message));
    }
}

void check_identifier(const Dialect& dialect, Kind kind, std::string_view name, Gather& out) {
    const std::string what = the_name(kind, name);
    const std::string_view fix = advice_for(kind);
    if (generators::is_reserved_word(dialect, name)) {
        out.add(dialect.key, Severity::error, what + " is a reserved word; " + std::string(fix));
    }
    const auto unit = [](const generators::IdentifierLimit& limit) {
        return std::string(limit.unit == generators::LengthUnit::bytes ? " bytes" : " characters");
    };
    const generators::IdentifierLimit& limit = dialect.identifier_limit;
    if (limit.over == generators::OverLimit::refused && limit.length != 0) {
        const std::size_t length = generators::identifier_length(dialect, name);
        if (length > limit.length) {
            out.add(dialect.key, Severity::error,
                    what + " is " + std::to_string(length) + unit(limit) +
                        " long, over the limit of " + std::to_string(limit.length) + unit(limit) +
                        "; " + std::string(fix));
        }
    }
    const generators::IdentifierLimit& older = dialect.older_limit;
    if (older.length != 0 && name.size() > older.length) {
        out.add(dialect.key, Severity::warning,
                what + " is " + std::to_string(name.size()) + unit(older) + " long; " +
                    std::string(dialect.older_releases) + " allows " +
                    std::to_string(older.length));
    }
    if (!text::is_ascii(name)) {
        if (dialect.other_letters == generators::OtherLetters::refused) {
            out.add(dialect.key, Severity::error,
                    what +
                        " holds letters outside A-Z, which a name without quotes cannot hold "
                        "here; " +
                        std::string(fix));
        } else if (dialect.other_letters == generators::OtherLetters::not_folded) {
            out.add(dialect.key, Severity::warning,
                    what +
                        " holds letters outside A-Z, which the database does not fold to lower "
                        "case: a query must write them exactly as the script does");
        }
    }
    if (dialect.letter_first && !name.empty() && name.front() == '_') {
        out.add(dialect.key, Severity::error,
                what +
                    " begins with an underscore, but a name without quotes must begin with a "
                    "letter; " +
                    std::string(fix));
    }
}

// Adds to `out`, under its position in `names`, a finding for each name that repeats an earlier
// one in a namespace of the dialect of that scope (per table or per schema), compared as the
// dialect keeps names (cut, for PostgreSQL). With `cut_only`, names equal before the cut are
// passed over, since a comparison without the cut has found them already.
template <class Entry, class TextOf, class Describe>
void collide(const Dialect& dialect, std::size_t d, std::span<const Entry> names, bool per_table,
             bool cut_only, TextOf text_of, Describe where, std::map<std::size_t, Gather>& out) {
    const std::size_t bytes = cut_bytes(dialect);
    for (const generators::Namespace& ns : dialect.namespaces) {
        if (ns.per_table != per_table)
            continue;
        std::unordered_map<std::string_view, std::size_t> taken;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Entry& n = names[i];
            if ((ns.kinds & static_cast<std::uint8_t>(n.kind)) == 0)
                continue;
            if ((n.absent >> d) & 1)
                continue;
            const std::string_view name = text_of(n);
            const std::string_view key = cut(name, bytes);
            const auto [it, inserted] = taken.try_emplace(key, i);
            if (inserted)
                continue;
            const Entry& first = names[it->second];
            const std::string_view first_name = text_of(first);
            // Two tables or two columns of one name collide in every dialect alike; they are
            // reported once for all of them.
            const bool same_everywhere =
                first.kind == n.kind && (n.kind == Kind::table || n.kind == Kind::column);
            if (first_name == name && (same_everywhere || cut_only))
                continue;
            std::string message = the_name(n.kind, name);
            if (first_name == name) {
                message += " is taken by the " + std::string(kind_name(first.kind)) + " at " +
                           where(first, n);
            } else {
                message += " becomes " + std::string(key) + " when cut to " +
                           std::to_string(bytes) + " bytes, as does " +
                           the_name(first.kind, first_name) + " at " + where(first, n);
            }
            out[i].add(dialect.key, Severity::error, std::move(message));
        }
    }
}

}  // namespace

void ProjectCheck::State::check_table_alone(Collector& out, const parser::LogicalModel& model,
                                            Prepared& prepared) const {
    const Place here = place_of(model.entity_mark);
    generators::ScriptFileName script = generators::script_file_name(model.entity_name);
    if (!script.refused.empty()) {
        out.add(here, Severity::error,
                "the entity name " + text::quoted(model.entity_name) +
                    " cannot name a script file: " + script.refused + "; rename the entity",
                {}, true);
        return;
    }
    prepared.script = std::move(script.name);

    try {
        prepared.table = generator->get_table(model);
    } catch (const Error& e) {
        out.add(place_of(yaml::Mark{e.line, e.column}), Severity::error, e.what(), {}, true);
        return;
    }
    const generators::TableInfo& info = *prepared.table;

    // The names of this table, for its own namespaces and the dialects' limits.
    std::vector<OwnName> own;
    own.reserve(info.columns.size() + 2 + 2 * info.foreign_keys.size());
    own.push_back({info.table_name, Kind::table, here});
    if (!info.primary_keys.empty())
        own.push_back({info.primary_key_name, Kind::primary_key, here});

    const auto where = [](Place place) { return "line " + std::to_string(place.line); };
    std::unordered_map<std::string_view, std::size_t> column_of;
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const generators::ColumnInfo& c = info.columns[i];
        const Place place = place_of(a.name, a.mark);
        own.push_back({c.name, Kind::column, place});
        if (const auto [it, inserted] = column_of.try_emplace(c.name, i); !inserted) {
            const parser::Attribute& first = model.attributes[it->second];
            out.add(place, Severity::error,
                    "the attribute " + text::quoted(a.name.scalar) + " becomes the column " +
                        c.name + ", as the attribute " + text::quoted(first.name.scalar) + " at " +
                        where(place_of(first.name, first.mark)) + " does; rename one of them");
        }
    }

    // The indexes that each dialect's script makes, of those of every relationship.
    prepared.index_absent.assign(info.indexes.size(), 0);
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        if (dialects[d]->indexes == generators::IndexRule::every_relationship)
            continue;
        const std::vector<generators::IndexInfo> made =
            index_generators[d] ? index_generators[d]->get_indexes(model)
                                : std::vector<generators::IndexInfo>{};
        for (std::size_t i = 0; i < info.indexes.size(); ++i) {
            const bool is_made = std::any_of(made.begin(), made.end(), [&](const auto& x) {
                return x.name == info.indexes[i].name;
            });
            if (!is_made)
                prepared.index_absent[i] |= static_cast<std::uint8_t>(1u << d);
        }
    }

    prepared.sources.assign(info.foreign_keys.size(), k_none);
    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        const generators::ForeignKeyInfo& fk = info.foreign_keys[i];
        const Place place = place_of(r.entity, r.mark);
        own.push_back({fk.name, Kind::foreign_key, place});
        own.push_back({info.indexes[i].name, Kind::index, place, prepared.index_absent[i]});

        const auto column = column_of.find(fk.column);
        if (column == column_of.end()) {
            std::string message;
            if (given(r.source_attribute)) {
                message =
                    "the source column " + fk.column + " is not a column of " + info.table_name;
                std::vector<std::string_view> written;
                for (const parser::Attribute& a : model.attributes) {
                    if (a.name.is_text())
                        written.push_back(a.name.scalar);
                }
                const std::string_view close = closest(r.source_attribute.scalar, written);
                if (!close.empty())
                    message += "; did you mean " + text::quoted(close) + "?";
            } else {
                message = "the relationship gives no source_attribute, so its column is " +
                          fk.column + ", which " + info.table_name +
                          " lacks; name the column that holds the reference";
            }
            out.add(place_of(r.source_attribute, r.mark), Severity::error, std::move(message));
        } else {
            prepared.sources[i] = static_cast<std::uint32_t>(column->second);
            if (!given(r.source_attribute) && info.columns[column->second].primary_key) {
                out.add(place_of(r.mark), Severity::warning,
                        "the relationship gives no source_attribute, so its column is " +
                            fk.column +
                            ", the table's own primary key; name the column that holds the "
                            "reference");
            }
        }
    }

    for (const OwnName& n : own) {
        Gather found;
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            if (((n.absent >> d) & 1) == 0)
                check_identifier(*dialects[d], n.kind, n.text, found);
        }
        out.add(n.place, found);
    }
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const std::vector<std::string_view>& types = logical_types();
        // A logical type that a dialect's map lacks takes its default, a text type.
        if (!a.type.is_text() || a.type.scalar == "text" ||
            std::find(types.begin(), types.end(), a.type.scalar) == types.end())
            continue;
        Gather found;
        for (const Dialect* d : dialects) {
            const bool mapped = std::any_of(d->types.begin(), d->types.end(), [&](const auto& t) {
                return t.logical == a.type.scalar;
            });
            if (!mapped) {
                found.add(d->key, Severity::warning,
                          "the " + a.type.scalar + " column " + info.columns[i].name + " becomes " +
                              std::string(d->default_type) +
                              ", a text column: the type map has no " + a.type.scalar + " type");
            }
        }
        out.add(place_of(a.type.mark), found);
    }

    std::map<std::size_t, Gather> collisions;
    const auto text_of = [](const OwnName& n) { return n.text; };
    const auto where_in_file = [&](const OwnName& first, const OwnName&) {
        return where(first.place);
    };
    for (std::size_t d = 0; d < dialects.size(); ++d)
        collide<OwnName>(*dialects[d], d, own, true, false, text_of, where_in_file, collisions);
    for (auto& [i, found] : collisions)
        out.add(own[i].place, found);
}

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
    const generators::TableInfo& info = *prepared.table;

    Table& table = tables[index];
    table.name = keep_text(info.table_name);
    table.complete = true;
    table.first_column = static_cast<std::uint32_t>(columns.size());
    table.columns = static_cast<std::uint32_t>(info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        columns.push_back({keep_text(info.columns[i].name), type_number(model.attributes[i].type),
                           info.columns[i].primary_key});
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
            add(source.file, link.entity_place, Severity::error, std::move(message));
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
            add(source.file, link.target_place, Severity::error, std::move(message));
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
                    found.add(d->key, Severity::error, message);
                } else {
                    found.add(d->key, Severity::warning,
                              message + " (the database does not enforce keys)");
                }
            }
            add(source.file, link.target_place, found);
        }
        if (link.source != k_none) {
            const Column& source_column = columns[source.first_column + link.source];
            if (source_column.type != k_none && column->type != k_none &&
                source_column.type != column->type) {
                add(source.file, link.source_place, Severity::warning,
                    "the column " + std::string(text(source_column.name)) + " is of type " +
                        types[source_column.type] + ", but " + std::string(target_name) + "." +
                        std::string(text(column->name)) + ", which it refers to, is of type " +
                        types[column->type]);
            }
        }
    }
}

void ProjectCheck::State::check_cycles() {
    // The foreign keys between tables, as lists of edges per table; self-references are left
    // out, since they run inline.
    const std::size_t n = tables.size();
    std::vector<std::uint32_t> first(n + 1, 0);
    std::vector<std::uint32_t> targets(links.size(), k_none);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::uint32_t t = entity_tables[links[i].entity];
        if (t != k_none && t != links[i].table && tables[t].complete) {
            targets[i] = t;
            ++first[links[i].table + 1];
        }
    }
    for (std::size_t t = 0; t < n; ++t)
        first[t + 1] += first[t];
    std::vector<std::uint32_t> edge_to(first[n]), edge_link(first[n]);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (targets[i] == k_none)
                continue;
            const std::uint32_t at = fill[links[i].table]++;
            edge_to[at] = targets[i];
            edge_link[at] = static_cast<std::uint32_t>(i);
        }
    }

    // Tarjan's strongly connected components, with a stack of its own: a long chain of
    // references must not exhaust the call stack.
    std::vector<std::uint32_t> order(n, k_none), low(n, 0), component(n, k_none);
    std::vector<bool> on_stack(n, false);
    std::vector<std::uint32_t> stack;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // table, next edge
    std::uint32_t counter = 0;
    std::vector<std::vector<std::uint32_t>> cyclic;  // components of more than one table
    for (std::uint32_t root = 0; root < n; ++root) {
        if (order[root] != k_none)
            continue;
        calls.push_back({root, first[root]});
        order[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!calls.empty()) {
            auto& [v, next] = calls.back();
            if (next < first[v + 1]) {
                const std::uint32_t w = edge_to[next++];
                if (order[w] == k_none) {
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
                members.push_back(w);
            } while (w != done);
            if (members.size() > 1) {
                for (std::uint32_t m : members)
                    component[m] = static_cast<std::uint32_t>(cyclic.size());
                cyclic.push_back(std::move(members));
            }
        }
    }

    // One finding per component, at the relationship of its first table that starts a shortest
    // cycle back to that table.
    for (std::size_t c = 0; c < cyclic.size(); ++c) {
        const std::uint32_t start = *std::min_element(cyclic[c].begin(), cyclic[c].end());
        std::unordered_map<std::uint32_t, std::uint32_t> came_by;  // table -> edge into it
        std::vector<std::uint32_t> queue = {start};
        std::uint32_t closing = k_none;
        for (std::size_t head = 0; head < queue.size() && closing == k_none; ++head) {
            const std::uint32_t v = queue[head];
            for (std::uint32_t e = first[v]; e < first[v + 1]; ++e) {
                const std::uint32_t w = edge_to[e];
                if (component[w] != c)
                    continue;
                if (w == start) {
                    closing = e;
                    break;
                }
                if (came_by.try_emplace(w, e).second)
                    queue.push_back(w);
            }
        }
        std::vector<std::uint32_t> path = {closing};
        for (std::uint32_t v = links[edge_link[closing]].table; v != start;) {
            const std::uint32_t e = came_by.at(v);
            path.push_back(e);
            v = links[edge_link[e]].table;
        }
        std::reverse(path.begin(), path.end());
        std::string cycle = *entity_names[tables[start].entity];
        for (std::uint32_t e : path)
            cycle += " \u2192 " + *entity_names[tables[edge_to[e]].entity];
        std::string message = "the foreign keys " + cycle +
                              " form a cycle: the per-entity scripts of these tables cannot run "
                              "one after another in any order";
        if (cyclic[c].size() > path.size()) {
            message += " (" + std::to_string(cyclic[c].size()) +
                       " tables are bound together by such cycles)";
        }
        message +=
            "; the install script target/<dialect>.sql adds such foreign keys after the tables";
        add(tables[start].file, links[edge_link[path.front()]].entity_place, Severity::warning,
            std::move(message));
    }
}

void ProjectCheck::State::check_schema_namespaces() {
    // Names that the schema holds more than once, exactly or once cut, are few: sorting brings
    // them together, and only their groups are compared.
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::size_t longest_cut = 0;
    for (const Dialect* d : dialects)
        longest_cut = std::max(longest_cut, cut_bytes(*d));

    std::map<std::size_t, Gather> collisions;  // by position in `names`
    const auto text_of = [this](const Name& n) { return text(n.text); };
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
        for (std::size_t begin = 0; begin < order.size();) {
            std::size_t end = begin + 1;
            while (end < order.size() && key(order[end]) == key(order[begin]))
                ++end;
            if (end - begin > 1) {
                std::vector<std::uint32_t> group(order.begin() + begin, order.begin() + end);
                std::sort(group.begin(), group.end());
                std::vector<Name> entries;
                for (std::uint32_t i : group)
                    entries.push_back(names[i]);
                std::map<std::size_t, Gather> found;
                for (std::size_t d = 0; d < dialects.size(); ++d) {
                    if (cut_pass && cut_bytes(*dialects[d]) != longest_cut)
                        continue;
                    collide<Name>(*dialects[d], d, entries, false, cut_pass, text_of, where_first,
                                  found);
                }
                for (auto& [i, g] : found)
                    collisions[group[i]] = std::move(g);
                // Two tables of one name are the same in every dialect.
                if (!cut_pass) {
                    const Name* first_table = nullptr;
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
                        add(later.file, later.place, Severity::error,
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
    for (auto& [i, found] : collisions)
        add(tables[names[i].table].file, names[i].place, found);
}

ProjectCheck::ProjectCheck(const Settings& settings, Keep keep) : m(std::make_unique<State>()) {
    m->settings = settings;
    m->keep = keep;
    m->files.push_back(settings.config_file);
    for (const Dialect* d : settings.dialects) {
        if (std::find(m->dialects.begin(), m->dialects.end(), d) != m->dialects.end())
            continue;
        m->dialects.push_back(d);
        m->index_generators.push_back(d->indexes == generators::IndexRule::unless_already_indexed
                                          ? d->make(settings.abbreviations, settings.naming)
                                          : nullptr);
    }
    for (const Dialect& d : generators::dialects()) {
        if (d.indexes == generators::IndexRule::every_relationship) {
            m->generator = d.make(settings.abbreviations, settings.naming);
            break;
        }
    }
    if (m->dialects.empty()) {
        m->add(0, place_of(settings.dialects_mark), Severity::warning,
               "no dialect is selected, so build writes no scripts; list them under dialects "
               "(oracle, snowflake, postgres, sqlserver)");
    }
}

ProjectCheck::~ProjectCheck() = default;

void ProjectCheck::add_failure(std::string file, const Error& failure) {
    const auto index = static_cast<std::uint32_t>(m->files.size());
    m->files.push_back(std::move(file));
    m->add(index, place_of(yaml::Mark{failure.line, failure.column}), Severity::error,
           failure.what(), {}, true);
}

ProjectCheck::Prepared ProjectCheck::prepare(std::string file,
                                             const parser::LogicalModel& model) const {
    Prepared prepared;
    prepared.file = std::move(file);
    Collector out{m->keep, prepared.findings, prepared.errors, prepared.warnings, prepared.file};
    check_notes(out, model);
    check_values(out, model);
    prepared.clash_at = prepared.findings.size();
    // Without a dialect no script is written, and no database has names to refuse.
    if (!m->dialects.empty())
        m->check_table_alone(out, model, prepared);
    return prepared;
}

void ProjectCheck::add_model(std::string file, const parser::LogicalModel& model) {
    add_model(model, prepare(std::move(file), model));
}

void ProjectCheck::add_model(const parser::LogicalModel& model, Prepared prepared) {
    const auto index = static_cast<std::uint32_t>(m->files.size());
    m->files.push_back(std::move(prepared.file));
    m->errors += prepared.errors;
    m->warnings += prepared.warnings;
    const auto split = prepared.findings.begin() + static_cast<std::ptrdiff_t>(prepared.clash_at);
    m->findings.insert(m->findings.end(), std::make_move_iterator(prepared.findings.begin()),
                       std::make_move_iterator(split));
    if (!m->dialects.empty())
        m->add_table(index, model, prepared);
    m->findings.insert(m->findings.end(), std::make_move_iterator(split),
                       std::make_move_iterator(prepared.findings.end()));
}

ProjectCheck::Result ProjectCheck::finish() {
    const Settings& s = m->settings;
    if (!s.models_dir_problem.empty()) {
        m->add(0, place_of(s.models_dir_mark), Severity::error,
               "the models folder " + s.models_dir + " " + s.models_dir_problem, {}, true);
    } else if (m->files.size() == 1) {
        m->add(0, place_of(s.models_dir_mark), Severity::warning,
               "the models folder " + s.models_dir + " holds no model files (*.y*ml)");
    }
    m->check_links();
    m->check_cycles();
    m->check_schema_namespaces();
    Result result{std::move(m->findings), m->errors, m->warnings};
    sort_findings(result.findings);
    return result;
}

std::vector<Finding> check_models(const Settings& settings, const std::vector<ModelFile>& models) {
    ProjectCheck check(settings);
    for (const ModelFile& m : models)
        check.add_model(m.file, m.model);
    return check.finish().findings;
}

}  // namespace morvane::check

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/finding.hpp"
#include "check/project_check.hpp"
#include "generators/naming.hpp"
#include "generators/statements.hpp"
#include "parser/model.hpp"
#include "yaml/value.hpp"

// The compact index that the checks across models work on, and the state of a project check.
namespace morvane::check {

constexpr std::uint32_t k_none = UINT32_MAX;

using generators::Dialect;
using Kind = generators::ObjectKind;

inline bool given(const yaml::Value& value) {
    return value.is_text() && !value.scalar.empty();
}

// A place in a model file, in half the room of a yaml::Mark: the index holds many.
struct Place {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

inline Place place_of(yaml::Mark mark) {
    return {static_cast<std::uint32_t>(mark.line), static_cast<std::uint32_t>(mark.column)};
}

// Where a value is written, or where its entry starts when the key is absent.
inline Place place_of(const yaml::Value& value, yaml::Mark entry) {
    return place_of(value.mark.line != 0 ? value.mark : entry);
}

inline yaml::Mark mark_of(Place place) {
    return {place.line, place.column};
}

// Where the k-th unique key of a model is written, in Naming's order: the attributes marked
// unique first, then the entries of the model's `unique`.
inline Place unique_key_place(const parser::LogicalModel& model, std::size_t k) {
    for (const parser::Attribute& a : model.attributes) {
        if (a.unique && k-- == 0)
            return place_of(a.name, a.mark);
    }
    return place_of((*model.unique.items)[k].mark);
}

// A text kept in the index's one buffer.
struct Text {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct Column {
    Text name{};
    // Where its physical type in each dialect starts in State::physical, by the type's number.
    std::uint32_t types = 0;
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
    std::uint32_t first_unique = 0;  // its unique keys in State::unique_keys
    std::uint32_t uniques = 0;
    bool complete = false;  // false when its names could not be made
    bool clashes = false;   // its script is another model's, which is reported already
};

// A run of entries of one of the State's lists.
struct Span {
    std::uint32_t first = 0;
    std::uint32_t size = 0;
};

// One relationship, checked against the table it refers to once every model is read.
struct Link {
    std::uint32_t table = 0;
    std::uint32_t entity = 0;
    // The source columns among the table's, in State::link_sources, each k_none when missing; the
    // names of the target columns in State::link_targets.
    Span sources{};
    Span targets{};
    Place entity_place{};
    Place target_place{};
    bool target_given = false;
    generators::DeleteRule on_delete = generators::DeleteRule::none;
};

// A name that must differ from others within the whole schema in some dialect.
struct Name {
    Text text{};
    Kind kind = Kind::table;
    std::uint32_t table = 0;
    Place place{};
    // Its row of State::absent, which tells the dialects whose scripts do not make it; k_none
    // when every one does.
    std::uint32_t absent = k_none;
};

// A name of one table, while its model is at hand.
struct OwnName {
    std::string_view text;
    Kind kind = Kind::table;
    Place place{};
    std::uint32_t absent = k_none;  // its row of Prepared::index_absent; k_none for all but indexes
};

// The findings at one place, each with the dialects it holds for, in selection order.
class Gather {
  public:
    // The rule's severity, or `severity` where it differs by dialect.
    void add(std::string_view dialect, const Rule& rule, std::string message) {
        add(dialect, rule, rule.severity, std::move(message));
    }
    void add(std::string_view dialect, const Rule& rule, Severity severity, std::string message) {
        for (Item& item : m_items) {
            if (item.rule == &rule && item.severity == severity && item.message == message) {
                item.dialects += ", ";
                item.dialects += dialect;
                return;
            }
        }
        m_items.push_back({&rule, severity, std::move(message), std::string(dialect)});
    }

    struct Item {
        const Rule* rule;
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
    const std::vector<Ignore>& ignored;
    std::vector<Finding>& findings;
    std::size_t& errors;
    std::size_t& warnings;
    const std::string& file;

    void add(Place place, const Rule& rule, std::string message) {
        add(place, rule, rule.severity, std::move(message), {});
    }
    void add(Place place, const Rule& rule, Severity severity, std::string message,
             std::string dialects) {
        if (!ignored.empty() && is_ignored(ignored, rule.id, file))
            return;
        (severity == Severity::error ? errors : warnings) += 1;
        if (keep == ProjectCheck::Keep::refusals && !rule.stops_build)
            return;
        findings.push_back({.file = file,
                            .mark = mark_of(place),
                            .severity = severity,
                            .message = std::move(message),
                            .rule = rule.id,
                            .dialects = std::move(dialects),
                            .stops_build = rule.stops_build});
    }
    void add(Place place, Gather& gathered) {
        for (Gather::Item& item : gathered.items())
            add(place, *item.rule, item.severity, std::move(item.message),
                std::move(item.dialects));
    }
};

struct ProjectCheck::State {
    Settings settings;
    Keep keep = Keep::all;
    std::vector<const Dialect*> dialects;  // those selected, each once, in selection order
    generators::Naming naming;             // the names are the same in every dialect
    std::vector<generators::Statements> statements;  // of each dialect, with the column types
    std::vector<generators::Version> versions;       // the target release of each dialect
    std::uint32_t types_file = k_none;               // the file of the type standard, when any
    std::uint32_t first_model_file = 1;              // files before it are the project's own

    std::vector<std::string> files;
    std::vector<Finding> findings;
    std::size_t errors = 0;
    std::size_t warnings = 0;

    std::string buffer;  // every Text
    std::vector<Table> tables;
    std::vector<Column> columns;
    std::vector<Span> unique_keys;              // of each table, columns in unique_columns
    std::vector<std::uint32_t> unique_columns;  // positions among their table's columns
    std::vector<Link> links;
    std::vector<std::uint32_t> link_sources;
    std::vector<Place> link_source_places;  // where each source column is written
    std::vector<Text> link_targets;
    std::vector<Name> names;
    LeftOut absent;  // the rows of the names that some dialect's script does not make
    // Entity names, defined or referred to, by number; the table of each number that defines it.
    std::unordered_map<std::string, std::uint32_t> entity_numbers;
    std::vector<const std::string*> entity_names;
    std::vector<std::uint32_t> entity_tables;
    std::unordered_map<std::string, std::uint32_t> scripts;  // script file name -> table
    // Physical types by number; of each column, its type in each selected dialect.
    std::unordered_map<std::string, std::uint32_t> type_numbers;
    std::vector<std::string> types;
    std::vector<std::uint32_t> physical;

    bool left_out(const Name& n, std::size_t d) const {
        return n.absent != k_none && absent.test(n.absent, d);
    }
    std::string_view text(Text t) const {
        return std::string_view(buffer).substr(t.offset, t.size);
    }
    // Row r of `rows` as a row of `absent`, or k_none when every dialect makes the name.
    std::uint32_t keep_left_out(const LeftOut& rows, std::size_t r) {
        bool any = false;
        for (std::size_t d = 0; d < dialects.size(); ++d)
            any = any || rows.test(r, d);
        if (!any)
            return k_none;
        const auto row = static_cast<std::uint32_t>(absent.bits.size() / dialects.size());
        for (std::size_t d = 0; d < dialects.size(); ++d)
            absent.bits.push_back(rows.test(r, d));
        return row;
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
    std::uint32_t type_number(const std::string& type) {
        const auto [it, inserted] =
            type_numbers.try_emplace(type, static_cast<std::uint32_t>(types.size()));
        if (inserted)
            types.push_back(type);
        return it->second;
    }

    Collector to(std::uint32_t file) {
        return {keep, settings.ignored, findings, errors, warnings, files[file]};
    }
    void add(std::uint32_t file, Place place, const Rule& rule, std::string message) {
        to(file).add(place, rule, std::move(message));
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

    void check_table_alone(Collector& out, const parser::LogicalModel& model, Facts& facts) const;
    void check_delete_rule(Collector& out, const parser::Relationship& r,
                           const generators::ForeignKeyInfo& fk,
                           const std::vector<std::uint32_t>& sources,
                           const parser::LogicalModel& model) const;
    void add_table(std::uint32_t file, const Facts& facts);
    // What the type standard itself gives the selected dialects, once; the logical types and the
    // sizes of one model's attributes against it; what the column types, the column count and
    // the descriptions of a model whose names could be made hold in each dialect.
    void check_type_standard();
    void check_types(Collector& out, const parser::LogicalModel& model) const;
    void check_table_types(Collector& out, const parser::LogicalModel& model) const;
    void check_links();
    void check_cycles();
    void check_cascade_paths();
    void check_schema_namespaces();
};

}  // namespace morvane::check

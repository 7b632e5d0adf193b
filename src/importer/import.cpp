#include "importer/import.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "generators/dialect.hpp"
#include "generators/identifier.hpp"
#include "generators/naming.hpp"
#include "generators/postgres.hpp"
#include "importer/types.hpp"
#include "text/ascii.hpp"
#include "text/terminal.hpp"
#include "yaml/writer.hpp"

namespace morvane::importer {

namespace {

using catalog::Column;
using catalog::Constraint;
using generators::k_postgres;

struct KindName {
    std::string_view one;
    std::string_view many;
};

// Indexed by Kind.
constexpr KindName k_kind_names[] = {
    {"table", "tables"},
    {"partitioned table", "partitioned tables"},
    {"partition", "partitions"},
    {"view", "views"},
    {"materialized view", "materialized views"},
    {"foreign table", "foreign tables"},
    {"function", "functions"},
    {"trigger", "triggers"},
    {"sequence", "sequences"},
    {"enum type", "enum types"},
    {"domain", "domains"},
    {"other type", "other types"},
    {"column", "columns"},
    {"column type", "column types"},
    {"default", "defaults"},
    {"identity", "identities"},
    {"generated column", "generated columns"},
    {"primary key", "primary keys"},
    {"unique constraint", "unique constraints"},
    {"check constraint", "check constraints"},
    {"exclusion constraint", "exclusion constraints"},
    {"foreign key", "foreign keys"},
    {"delete rule", "delete rules"},
    {"update rule", "update rules"},
    {"deferrable key", "deferrable keys"},
    {"index", "indexes"},
    {"constraint or index name", "constraint and index names"},
};
static_assert(std::size(k_kind_names) == static_cast<std::size_t>(Kind::name) + 1);

// The term that keeps "identifier" a word of its own: the naming rules write it ID otherwise.
constexpr std::string_view k_identifier = "identifier";

// Why the scripts cannot give `name` back, a name as the catalog keeps it: an unquoted name in a
// script is folded to lower case, so only a name that the naming rules turn into its upper-cased
// self, which stands unquoted and is no reserved word, comes back the same; empty when it does.
std::string name_problem(std::string_view name, const generators::Terms& terms) {
    const std::string built = generators::format_identifier(name, terms);
    if (const std::string problem = generators::unquoted_identifier_problem(built);
        !problem.empty()) {
        return "it needs quotes: " + problem;
    }
    if (text::ascii_lower(built) != name) {
        return "a script writes it " + built + ", which the database reads as " +
               text::ascii_lower(built);
    }
    if (generators::is_reserved_word(k_postgres, built))
        return "it is a reserved word";
    return {};
}

std::string_view action_text(catalog::Action action) {
    switch (action) {
        case catalog::Action::restrict:
            return "RESTRICT";
        case catalog::Action::cascade:
            return "CASCADE";
        case catalog::Action::set_null:
            return "SET NULL";
        case catalog::Action::set_default:
            return "SET DEFAULT";
        case catalog::Action::no_action:
            break;
    }
    return "NO ACTION";
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += ", ";
        out += item;
    }
    return out;
}

std::string quoted_labels(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& label : labels) {
        if (!out.empty())
            out += ", ";
        out += "'";
        for (char c : label)
            out += c == '\'' ? std::string("''") : std::string(1, c);
        out += "'";
    }
    return out;
}

// The affixes that most of `names` put around their base, each pair (base, name) counted once;
// `fallback` where none has its base inside, or where the best has no prefix, which a naming
// standard cannot hold.
generators::Affixes infer_affixes(const std::vector<std::pair<std::string, std::string>>& names,
                                  const generators::Affixes& fallback) {
    std::map<std::pair<std::string, std::string>, std::size_t> counts;
    std::vector<std::pair<std::string, std::string>> seen;  // in order, for ties
    for (const auto& [base, name] : names) {
        std::set<std::pair<std::string, std::string>> here;
        for (std::size_t at = name.find(base); at != std::string::npos;
             at = name.find(base, at + 1)) {
            std::pair<std::string, std::string> affixes{name.substr(0, at),
                                                        name.substr(at + base.size())};
            const auto plain = [](const std::string& s) {
                return std::all_of(s.begin(), s.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                });
            };
            if (plain(affixes.first) && plain(affixes.second))
                here.insert(std::move(affixes));
        }
        for (const auto& affixes : here) {
            if (counts[affixes]++ == 0)
                seen.push_back(affixes);
        }
    }
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& affixes : seen) {
        if (best == nullptr || counts[affixes] > counts[*best])
            best = &affixes;
    }
    if (best == nullptr || best->first.empty())
        return fallback;
    return {text::ascii_upper(best->first), text::ascii_upper(best->second)};
}

// A name as the database keeps the one a script writes: folded to lower case and, past the
// 63 bytes that PostgreSQL keeps, cut.
std::string as_kept(std::string_view built) {
    std::string name = text::ascii_lower(built);
    const std::size_t limit = k_postgres.identifier_limit.length;
    if (name.size() > limit) {
        std::size_t cut = limit;
        // Not inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

// What the catalog writes for a key, which it reads without its definition.
std::string definition(const Constraint& k) {
    if (!k.definition.empty())
        return k.definition;
    const std::string columns = "(" + joined(k.columns) + ")";
    switch (k.kind) {
        case 'p':
            return "PRIMARY KEY " + columns;
        case 'u':
            return "UNIQUE " + columns;
        case 'f': {
            std::string out = "FOREIGN KEY " + columns + " REFERENCES " + k.reference_table + "(" +
                              joined(k.reference_columns) + ")";
            if (k.on_delete != catalog::Action::no_action)
                out += " ON DELETE " + std::string(action_text(k.on_delete));
            if (k.on_update != catalog::Action::no_action)
                out += " ON UPDATE " + std::string(action_text(k.on_update));
            return out;
        }
        default:
            return {};
    }
}

// What the catalog writes for an index, which it reads without it when the index is plain.
std::string definition(const catalog::Index& i, std::string_view schema) {
    if (!i.definition.empty())
        return i.definition;
    return std::string(i.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + i.name + " ON " +
           std::string(schema) + "." + i.table + " USING btree (" + joined(i.columns) + ")";
}

// A table on its way to a model.
struct Draft {
    const catalog::Table* table = nullptr;
    ImportedTable out;
    std::unordered_map<std::string, std::size_t> attribute_at;  // by column name
    // For the naming standard: the base of each relationship's names, the table and the
    // referenced table joined, numbered from the second relationship to the same table.
    std::vector<std::string> bases;
};

// Lists `what` in the schema's summary and, when it belongs to a table, in its model file.
void skip(ImportedSchema& schema, ImportedTable* table, Kind kind, std::string what) {
    if (table != nullptr)
        table->skipped.push_back(what);
    schema.skipped.push_back(
        {kind, table != nullptr ? table->model.entity_name : std::string(), std::move(what)});
}

void add_schema_objects(const catalog::Schema& schema, ImportedSchema& out) {
    const auto add = [&](const std::vector<catalog::Named>& items, Kind kind,
                         std::string_view label) {
        for (const catalog::Named& item : items) {
            skip(out, nullptr, kind,
                 std::string(label) + " " + item.name +
                     (item.table.empty() ? "" : " (owned by " + item.table + ")"));
        }
    };
    for (const catalog::Table& t : schema.tables) {
        if (!t.parent.empty())
            skip(out, nullptr, Kind::partition, "partition " + t.name + " of " + t.parent);
    }
    add(schema.views, Kind::view, "view");
    add(schema.materialized_views, Kind::materialized_view, "materialized view");
    add(schema.foreign_tables, Kind::foreign_table, "foreign table");
    add(schema.functions, Kind::function, "function");
    add(schema.sequences, Kind::sequence, "sequence");
    for (const catalog::EnumType& e : schema.enums) {
        skip(out, nullptr, Kind::enum_type,
             "enum type " + e.name + " (" + quoted_labels(e.labels) +
                 "), columns of it written as text");
    }
    for (const catalog::Domain& d : schema.domains) {
        std::string what = "domain " + d.name + " over " + d.base_type;
        for (const std::string& check : d.checks)
            what += " " + check;
        skip(out, nullptr, Kind::domain, what + ", columns of it written as " + d.base_type);
    }
    add(schema.other_types, Kind::other_type, "type");
}

// The attributes of a table's columns; a column whose name cannot come back is left out.
void add_attributes(Draft& d, ImportedSchema& schema, const generators::Terms& terms,
                    const generators::Statements& statements) {
    for (const Column& c : d.table->columns) {
        if (const std::string problem = name_problem(c.name, terms); !problem.empty()) {
            skip(schema, &d.out, Kind::column, "column " + c.name + ": " + problem);
            continue;
        }
        const LogicalType type = logical_type(statements, c);
        parser::Attribute a = type.attribute;
        a.name = yaml::Value::make_text(c.name);
        a.required = c.not_null;
        if (!c.comment.empty())
            a.description = yaml::Value::make_text(c.comment);
        if (!type.exact) {
            skip(schema, &d.out, Kind::column_type,
                 "column " + c.name + ": " + c.type + ", written as " + a.type.scalar +
                     ", which is " + statements.column_type(a));
        }
        if (c.generated) {
            skip(schema, &d.out, Kind::generated_column,
                 "column " + c.name + ": GENERATED ALWAYS AS (" + c.default_expression + ")");
        } else if (c.identity != catalog::Identity::none) {
            skip(schema, &d.out, Kind::identity,
                 "column " + c.name + ": GENERATED " +
                     (c.identity == catalog::Identity::always ? "ALWAYS" : "BY DEFAULT") +
                     " AS IDENTITY");
        } else if (!c.default_expression.empty()) {
            skip(schema, &d.out, Kind::default_value,
                 "column " + c.name + ": DEFAULT " + c.default_expression);
        }
        d.attribute_at.emplace(c.name, d.out.model.attributes.size());
        d.out.model.attributes.push_back(std::move(a));
        d.out.database_types.push_back(type.exact ? std::string() : text::ascii_upper(c.type));
    }
}

void add_constraints(Draft& d, ImportedSchema& schema,
                     const std::unordered_map<std::string, const Draft*>& imported) {
    const auto has_all = [&](const std::vector<std::string>& columns) {
        return std::all_of(columns.begin(), columns.end(),
                           [&](const std::string& c) { return d.attribute_at.contains(c); });
    };
    const auto named = [](const Constraint& k) { return k.name + ": " + definition(k); };
    std::vector<const Constraint*> foreign_keys;
    for (const Constraint& k : d.table->constraints) {
        switch (k.kind) {
            case 'p': {
                if (!has_all(k.columns)) {
                    skip(schema, &d.out, Kind::primary_key,
                         "primary key " + named(k) + ", on a column left out");
                    break;
                }
                for (const std::string& c : k.columns)
                    d.out.model.attributes[d.attribute_at.at(c)].primary_key = true;
                d.out.primary_key_name = k.name;
                std::vector<std::string> in_table_order = k.columns;
                std::sort(in_table_order.begin(), in_table_order.end(),
                          [&](const std::string& a, const std::string& b) {
                              return d.attribute_at.at(a) < d.attribute_at.at(b);
                          });
                if (in_table_order != k.columns) {
                    skip(schema, &d.out, Kind::primary_key,
                         "primary key " + named(k) + ", written in the order of the columns, (" +
                             joined(in_table_order) + ")");
                }
                break;
            }
            case 'u':
                skip(schema, &d.out, Kind::unique_constraint, "unique constraint " + named(k));
                break;
            case 'c':
                skip(schema, &d.out, Kind::check_constraint, "check constraint " + named(k));
                break;
            case 'x':
                skip(schema, &d.out, Kind::exclusion_constraint,
                     "exclusion constraint " + named(k));
                break;
            case 'f':
                foreign_keys.push_back(&k);
                break;
            default:
                break;
        }
    }
    // In the order of their columns, which is the order of the relationships of a model that
    // build made, whichever keys its install script added after the tables.
    const auto position = [&](const Constraint* k) {
        const auto found =
            k->columns.empty() ? d.attribute_at.end() : d.attribute_at.find(k->columns.front());
        return found == d.attribute_at.end() ? d.attribute_at.size() : found->second;
    };
    std::stable_sort(
        foreign_keys.begin(), foreign_keys.end(),
        [&](const Constraint* a, const Constraint* b) { return position(a) < position(b); });
    std::unordered_map<std::string, std::size_t> to_table;
    for (const Constraint* k : foreign_keys) {
        std::string problem;
        if (k->reference_schema != schema.schema) {
            problem = "it references the schema " + k->reference_schema;
        } else if (!imported.contains(k->reference_table)) {
            problem = "it references a table left out";
        } else if (k->columns.size() != 1) {
            problem = "a relationship has one column";
        } else if (!has_all(k->columns) ||
                   !imported.at(k->reference_table)
                        ->attribute_at.contains(k->reference_columns.front())) {
            problem = "on a column left out";
        }
        if (!problem.empty()) {
            skip(schema, &d.out, Kind::foreign_key, "foreign key " + named(*k) + ", " + problem);
            continue;
        }
        d.out.model.relationships.push_back(
            {.entity = yaml::Value::make_text(k->reference_table),
             .type = yaml::Value::make_text("many-to-one"),
             .source_attribute = yaml::Value::make_text(k->columns.front()),
             .target_attribute = yaml::Value::make_text(k->reference_columns.front())});
        d.out.foreign_key_names.push_back(k->name);
        const std::size_t n = ++to_table[k->reference_table];
        d.bases.push_back(d.table->name + "_" + k->reference_table +
                          (n > 1 ? "_" + std::to_string(n) : ""));
        if (k->on_delete != catalog::Action::no_action) {
            skip(
                schema, &d.out, Kind::delete_rule,
                "foreign key " + k->name + ": ON DELETE " + std::string(action_text(k->on_delete)));
        }
        if (k->on_update != catalog::Action::no_action) {
            skip(
                schema, &d.out, Kind::update_rule,
                "foreign key " + k->name + ": ON UPDATE " + std::string(action_text(k->on_update)));
        }
        if (k->deferrable)
            skip(schema, &d.out, Kind::deferrable_key, "foreign key " + k->name + ": DEFERRABLE");
    }
}

// The relationship indexes among the table's indexes; the others, but those that back a key,
// are listed.
void add_indexes(Draft& d, ImportedSchema& schema,
                 const std::vector<const catalog::Index*>& indexes) {
    d.out.index_names.assign(d.out.model.relationships.size(), {});
    for (const catalog::Index* i : indexes) {
        if (!i->constraint.empty())
            continue;
        bool taken = false;
        if (i->plain && !i->unique && i->columns.size() == 1) {
            for (std::size_t r = 0; r < d.out.model.relationships.size() && !taken; ++r) {
                if (d.out.index_names[r].empty() &&
                    d.out.model.relationships[r].source_attribute.scalar == i->columns.front()) {
                    d.out.index_names[r] = i->name;
                    taken = true;
                }
            }
        }
        if (!taken)
            skip(schema, &d.out, Kind::index,
                 "index " + i->name + ": " + definition(*i, schema.schema));
    }
}

// The names that build gives each model with `schema`'s standards, and what differs from the
// database's.
void name_tables(ImportedSchema& schema) {
    const generators::Naming naming(schema.abbreviations, schema.naming);
    for (ImportedTable& t : schema.tables) {
        t.names = naming.names(t.model);
        const auto compare = [&](const std::string& built, const std::string& kept,
                                 std::string_view what) {
            if (!kept.empty() && as_kept(built) != kept)
                skip(schema, &t, Kind::name,
                     std::string(what) + " " + kept + ": build names it " + built);
        };
        compare(t.names.primary_key_name, t.primary_key_name, "primary key");
        for (std::size_t r = 0; r < t.model.relationships.size(); ++r) {
            compare(t.names.foreign_keys[r].name, t.foreign_key_names[r], "foreign key");
            compare(t.names.indexes[r].name, t.index_names[r], "index");
            if (t.index_names[r].empty()) {
                t.added.push_back("the index " + t.names.indexes[r].name + " on " +
                                  t.names.indexes[r].column + ", for the relationship to " +
                                  t.model.relationships[r].entity.scalar);
            }
        }
    }
}

}  // namespace

ImportedSchema import_schema(const catalog::Schema& schema,
                             const generators::Statements& statements) {
    ImportedSchema out;
    out.schema = schema.name;
    add_schema_objects(schema, out);

    // A term keeps "identifier" where a name holds it as a word: nothing else turns the
    // database's names into other names.
    const text::OrderedMap none;
    const generators::Terms no_terms(none);
    const auto needs_term = [&](const std::string& name) {
        return name.find(k_identifier) != std::string::npos &&
               generators::format_identifier(name, no_terms) != text::ascii_upper(name);
    };
    for (const catalog::Table& t : schema.tables) {
        bool needed = needs_term(t.name);
        for (const Column& c : t.columns)
            needed = needed || needs_term(c.name);
        if (needed) {
            out.abbreviations.set(std::string(k_identifier), std::string(k_identifier));
            break;
        }
    }
    const generators::Terms terms(out.abbreviations);

    std::vector<Draft> drafts;
    for (const catalog::Table& t : schema.tables) {
        if (!t.parent.empty())
            continue;
        Draft d;
        d.table = &t;
        if (const std::string problem = name_problem(t.name, terms); !problem.empty()) {
            skip(out, nullptr, Kind::table, "table " + t.name + ": " + problem);
            continue;
        }
        d.out.file_name = t.name + ".yaml";
        d.out.model.entity_name = t.name;
        if (!t.comment.empty())
            d.out.model.description = yaml::Value::make_text(t.comment);
        drafts.push_back(std::move(d));
    }
    std::unordered_map<std::string, const Draft*> imported;
    for (const Draft& d : drafts)
        imported.emplace(d.table->name, &d);
    // A table's triggers are listed with the table; those of a table left out, with the schema.
    for (const catalog::Named& trigger : schema.triggers) {
        if (!imported.contains(trigger.table))
            skip(out, nullptr, Kind::trigger, "trigger " + trigger.name + " on " + trigger.table);
    }
    std::unordered_map<std::string, std::vector<const catalog::Index*>> indexes;
    for (const catalog::Index& i : schema.indexes)
        indexes[i.table].push_back(&i);

    std::vector<std::pair<std::string, std::string>> primary_keys, foreign_keys, index_names;
    for (Draft& d : drafts) {
        if (d.table->partitioned) {
            skip(out, &d.out, Kind::partitioned_table,
                 "partitioned by " + d.table->partition_key + ", written as one table");
        }
        add_attributes(d, out, terms, statements);
    }
    for (Draft& d : drafts) {
        add_constraints(d, out, imported);
        add_indexes(d, out, indexes[d.table->name]);
        for (const catalog::Named& trigger : schema.triggers) {
            if (trigger.table == d.table->name)
                skip(out, &d.out, Kind::trigger, "trigger " + trigger.name);
        }
        if (!d.out.primary_key_name.empty())
            primary_keys.emplace_back(d.table->name, d.out.primary_key_name);
        for (std::size_t r = 0; r < d.bases.size(); ++r) {
            foreign_keys.emplace_back(d.bases[r], d.out.foreign_key_names[r]);
            if (!d.out.index_names[r].empty())
                index_names.emplace_back(d.bases[r], d.out.index_names[r]);
        }
    }
    const generators::NamingStandard defaults;
    out.naming.primary_key = infer_affixes(primary_keys, defaults.primary_key);
    out.naming.foreign_key = infer_affixes(foreign_keys, defaults.foreign_key);
    out.naming.index = infer_affixes(index_names, defaults.index);

    for (Draft& d : drafts)
        out.tables.push_back(std::move(d.out));
    name_tables(out);
    // The schema's objects first, then each table's in the order of the tables.
    std::stable_sort(
        out.skipped.begin(), out.skipped.end(),
        [](const Skipped& a, const Skipped& b) { return a.table.empty() && !b.table.empty(); });
    return out;
}

std::vector<generators::TableInfo> live_tables(const ImportedSchema& schema,
                                               const generators::Statements& statements) {
    std::vector<generators::TableInfo> tables;
    tables.reserve(schema.tables.size());
    // A name that the database keeps as build writes it is compared in build's form.
    const auto kept = [](const std::string& built, const std::string& database) {
        return as_kept(built) == database ? built : database;
    };
    for (const ImportedTable& t : schema.tables) {
        generators::TableInfo live = statements.table(t.model, t.names);
        for (std::size_t i = 0; i < live.columns.size(); ++i) {
            if (!t.database_types[i].empty())
                live.columns[i].type = t.database_types[i];
        }
        if (!t.primary_key_name.empty())
            live.primary_key_name = kept(live.primary_key_name, t.primary_key_name);
        live.indexes.clear();
        for (std::size_t r = 0; r < live.foreign_keys.size(); ++r) {
            live.foreign_keys[r].name = kept(live.foreign_keys[r].name, t.foreign_key_names[r]);
            if (!t.index_names[r].empty()) {
                generators::IndexInfo index = t.names.indexes[r];
                index.name = kept(index.name, t.index_names[r]);
                live.indexes.push_back(std::move(index));
            }
        }
        tables.push_back(std::move(live));
    }
    return tables;
}

namespace {

// The first line of each file, which tells an editor the schema that the file follows, as in the
// files that init copies.
constexpr std::string_view k_schema_line = "# yaml-language-server: $schema=";

void comment_lines(std::string& out, const std::vector<std::string>& items) {
    for (const std::string& item : items)
        out += "#   - " + text::escape_controls(item, text::Lines::one) + "\n";
}

}  // namespace

std::string model_text(const ImportedTable& table) {
    const parser::LogicalModel& m = table.model;
    std::string out = std::string(k_schema_line) + "../.morvane/schemas/model.schema.json\n";
    if (!table.skipped.empty()) {
        out += "# What the table holds that this model does not:\n";
        comment_lines(out, table.skipped);
    }
    if (!table.added.empty()) {
        out += "# What a build adds that the table does not have:\n";
        comment_lines(out, table.added);
    }
    out += "entity: " + yaml::scalar_text(m.entity_name) + "\n";
    if (m.description.is_text())
        out += "description: " + yaml::scalar_text(m.description.scalar) + "\n";
    if (!m.attributes.empty())
        out += "attributes:\n";
    for (const parser::Attribute& a : m.attributes) {
        out += "  - name: " + yaml::scalar_text(a.name.scalar) + "\n";
        out += "    type: " + yaml::scalar_text(a.type.scalar) + "\n";
        if (!a.length.is_null())
            out += "    length: " + a.length.scalar + "\n";
        if (!a.precision.is_null())
            out += "    precision: " + a.precision.scalar + "\n";
        if (!a.scale.is_null())
            out += "    scale: " + a.scale.scalar + "\n";
        if (a.required)
            out += "    required: true\n";
        if (a.primary_key)
            out += "    primary_key: true\n";
        if (a.description.is_text())
            out += "    description: " + yaml::scalar_text(a.description.scalar) + "\n";
    }
    if (!m.relationships.empty())
        out += "relationships:\n";
    for (const parser::Relationship& r : m.relationships) {
        out += "  - entity: " + yaml::scalar_text(r.entity.scalar) + "\n";
        out += "    type: " + yaml::scalar_text(r.type.scalar) + "\n";
        out += "    source_attribute: " + yaml::scalar_text(r.source_attribute.scalar) + "\n";
        out += "    target_attribute: " + yaml::scalar_text(r.target_attribute.scalar) + "\n";
    }
    return out;
}

std::string naming_text(const generators::NamingStandard& naming) {
    std::string out =
        std::string(k_schema_line) +
        "../.morvane/schemas/naming.schema.json\n"
        "# Prefixes and suffixes of the constraint and index names, as most of the imported\n"
        "# database's names have them.\n"
        "naming:\n";
    const auto section = [&](std::string_view key, const generators::Affixes& a) {
        out += "  " + std::string(key) + ":\n";
        out += "    prefix: " + yaml::scalar_text(a.prefix) + "\n";
        if (!a.suffix.empty())
            out += "    suffix: " + yaml::scalar_text(a.suffix) + "\n";
    };
    section("primary_key", naming.primary_key);
    section("foreign_key", naming.foreign_key);
    section("index", naming.index);
    return out;
}

std::string abbreviations_text(const text::OrderedMap& abbreviations) {
    std::string out =
        std::string(k_schema_line) +
        "../.morvane/schemas/abbreviations.schema.json\n"
        "# Terms and the abbreviations that physical names use in their place. The imported\n"
        "# models are named as the tables and columns are, so none is needed";
    if (abbreviations.empty())
        return out + ".\nabbreviations: {}\n";
    out +=
        ",\n# but where a name holds a word that the naming rules would change.\nabbreviations:\n";
    for (const auto& [term, abbreviation] : abbreviations.entries())
        out += "  " + yaml::scalar_text(term) + ": " + yaml::scalar_text(abbreviation) + "\n";
    return out;
}

std::string config_text(const ImportedSchema& schema) {
    std::string out = std::string(k_schema_line) + ".morvane/schemas/morvane.schema.json\n" +
                      "# Imported from the schema " +
                      text::escape_controls(schema.schema, text::Lines::one) +
                      " of a PostgreSQL database.\n";
    bool any = false;
    for (const Skipped& s : schema.skipped) {
        if (!s.table.empty())
            continue;
        if (!any)
            out += "# What the schema holds that the models do not:\n";
        any = true;
        out += "#   - " + text::escape_controls(s.what, text::Lines::one) + "\n";
    }
    out +=
        "models_dir: models\n"
        "standards_dir: standards\n"
        "dialects:\n"
        "  - postgres\n";
    return out;
}

std::string summary(std::span<const Skipped> skipped) {
    std::size_t counts[std::size(k_kind_names)] = {};
    for (const Skipped& s : skipped)
        ++counts[static_cast<std::size_t>(s.kind)];
    std::string out;
    for (std::size_t k = 0; k < std::size(k_kind_names); ++k) {
        if (counts[k] == 0)
            continue;
        out += out.empty() ? "skipped: " : ", ";
        out += std::to_string(counts[k]) + " " +
               std::string(counts[k] == 1 ? k_kind_names[k].one : k_kind_names[k].many);
    }
    return out.empty() ? "nothing skipped" : out;
}

}  // namespace morvane::importer

#include "importer/import.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "error.hpp"
#include "generators/dialect.hpp"
#include "generators/identifier.hpp"
#include "generators/literal.hpp"
#include "generators/naming.hpp"
#include "generators/postgres.hpp"
#include "generators/types.hpp"
#include "importer/types.hpp"
#include "parallel/ordered.hpp"
#include "text/ascii.hpp"
#include "text/terminal.hpp"
#include "yaml/scalar_types.hpp"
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
// A constant as the database writes it in an expression: 'text' with its cast, a number, true,
// false or a keyword such as CURRENT_DATE.
struct Constant {
    std::string text;  // the text inside the quotes, or the word as written
    bool quoted = false;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The position of the quote that ends the quoted text that begins at `open`, a doubled quote
// being part of it; npos when there is none.
std::size_t closing_quote(std::string_view s, std::size_t open) {
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] != '\'')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '\'') {
            ++i;
            continue;
        }
        return i;
    }
    return std::string_view::npos;
}

// The position of the parenthesis or bracket that closes the one at `open`, passing over quoted
// texts; npos when there is none.
std::size_t closing(std::string_view s, std::size_t open) {
    const char o = s[open];
    const char c = o == '(' ? ')' : ']';
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        if (s[i] == '\'') {
            i = closing_quote(s, i);
            if (i == std::string_view::npos)
                return i;
        } else if (s[i] == o) {
            ++depth;
        } else if (s[i] == c && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// `s` without the parentheses around all of it.
std::string_view unwrapped(std::string_view s) {
    for (s = trimmed(s); !s.empty() && s.front() == '(' && closing(s, 0) == s.size() - 1;
         s = trimmed(s.substr(1, s.size() - 2))) {
    }
    return s;
}

// `s` without the parentheses around all of it and without a cast after it ("::text").
std::string_view bare(std::string_view s) {
    for (;;) {
        s = trimmed(s);
        if (!s.empty() && s.front() == '(' && closing(s, 0) == s.size() - 1) {
            s = s.substr(1, s.size() - 2);
            continue;
        }
        // A cast after the value: the last "::" outside quotes and brackets.
        std::size_t cast = std::string_view::npos;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\'' || s[i] == '(' || s[i] == '[') {
                const std::size_t end = s[i] == '\'' ? closing_quote(s, i) : closing(s, i);
                if (end == std::string_view::npos)
                    return s;
                i = end;
            } else if (s.substr(i, 2) == "::") {
                cast = i;
                break;
            }
        }
        if (cast == std::string_view::npos)
            return s;
        s = s.substr(0, cast);
    }
}

std::optional<Constant> constant_of(std::string_view written) {
    const std::string_view s = bare(written);
    if (s.empty())
        return std::nullopt;
    if (s.front() == '\'') {
        if (closing_quote(s, 0) != s.size() - 1)
            return std::nullopt;
        Constant c{{}, true};
        for (std::size_t i = 1; i + 1 < s.size(); ++i) {
            c.text += s[i];
            if (s[i] == '\'')
                ++i;  // a doubled quote
        }
        return c;
    }
    for (char ch : s) {
        const bool word = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
                          (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '.' || ch == '-';
        if (!word)
            return std::nullopt;
    }
    return Constant{std::string(s), false};
}

// The value of the model that gives `c` back in a column of the physical type `physical`, for a
// default (the keywords of the day and the moment read too) or an allowed value; nullopt where
// none does.
std::optional<yaml::Value> model_value(const Constant& c, const std::string& physical,
                                       generators::ValueUse use) {
    using generators::TypeKind;
    const std::optional<TypeKind> kind = generators::type_kind(k_postgres, physical);
    std::optional<yaml::Value> value;
    const std::string word = text::ascii_upper(c.text);
    // The keywords of the day and the moment of the insert: build writes current_timestamp as
    // LOCALTIMESTAMP in a column without a time zone and as CURRENT_TIMESTAMP in one with, so
    // only that one comes back (the check below compares).
    const bool keyword = !c.quoted && use == generators::ValueUse::default_value;
    if (keyword && word == "CURRENT_DATE") {
        value = yaml::Value::make_text("current_date");
    } else if (keyword && (word == "LOCALTIMESTAMP" || word == "CURRENT_TIMESTAMP")) {
        value = yaml::Value::make_text("current_timestamp");
    } else if (kind == TypeKind::boolean) {
        if (word == "TRUE" || word == "FALSE")
            value = yaml::Value::make_boolean(word == "TRUE");
    } else if (kind == TypeKind::small_integer || kind == TypeKind::integer ||
               kind == TypeKind::big_integer || kind == TypeKind::number ||
               kind == TypeKind::floating) {
        yaml::Value v;
        v.kind = c.text.find_first_of(".eE") == std::string::npos ? yaml::Kind::integer
                                                                  : yaml::Kind::floating;
        v.scalar = c.text;
        value = v;
    } else if (kind == TypeKind::date || kind == TypeKind::timestamp ||
               kind == TypeKind::timestamp_tz) {
        if (c.quoted && yaml::is_timestamp_form(c.text)) {
            yaml::Value v;
            v.kind = yaml::Kind::timestamp;
            v.scalar = c.text;
            value = v;
        }
    } else if (c.quoted) {
        value = yaml::Value::make_text(c.text);
    }
    // Only a value that the scripts write back as the database holds it.
    if (value) {
        const generators::Literal literal =
            generators::column_literal(k_postgres, physical, *value, use);
        if (!literal.problem.empty() || (value->is_text() && !c.quoted && literal.text != word))
            return std::nullopt;
    }
    return value;
}

// The column and the values of a check of allowed values as build writes it, CHECK (c IN (...)),
// which the database keeps as c = ANY (ARRAY[...]), or c = value for one; nullopt for any other
// check.
std::optional<std::pair<std::string, std::vector<Constant>>> allowed_values_of(
    std::string_view definition) {
    if (!definition.starts_with("CHECK (") || !definition.ends_with(")"))
        return std::nullopt;
    const std::string_view inner = unwrapped(definition.substr(6));
    const std::size_t equals = inner.find(" = ");
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view column = bare(inner.substr(0, equals));
    if (column.empty() || column.find_first_of(" ()'\"") != std::string_view::npos)
        return std::nullopt;
    std::string_view right = trimmed(inner.substr(equals + 3));
    std::vector<Constant> values;
    if (right.starts_with("ANY (")) {
        right = bare(right.substr(4));
        if (!right.starts_with("ARRAY[") || closing(right, 5) != right.size() - 1)
            return std::nullopt;
        const std::string_view items = right.substr(6, right.size() - 7);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= items.size(); ++i) {
            if (i < items.size() && items[i] == '\'') {
                i = closing_quote(items, i);
                if (i == std::string_view::npos)
                    return std::nullopt;
                continue;
            }
            if (i < items.size() && items[i] != ',')
                continue;
            std::optional<Constant> c = constant_of(items.substr(start, i - start));
            if (!c)
                return std::nullopt;
            values.push_back(std::move(*c));
            start = i + 1;
        }
    } else {
        std::optional<Constant> c = constant_of(right);
        if (!c)
            return std::nullopt;
        values.push_back(std::move(*c));
    }
    return std::pair{std::string(column), std::move(values)};
}

struct Draft {
    const catalog::Table* table = nullptr;
    ImportedTable out;
    std::unordered_map<std::string, std::size_t> attribute_at;  // by column name
    // For the naming standard: the base of each relationship's names, the table and the
    // referenced table joined, numbered from the second relationship to the same table.
    std::vector<std::string> bases;
    // The kind of each of out.skipped, for the schema's summary.
    std::vector<Kind> kinds;
};

// Lists `what`, which belongs to the schema, in its summary.
void skip(ImportedSchema& schema, Kind kind, std::string what) {
    schema.skipped.push_back({kind, std::string(), std::move(what)});
}

// Lists `what` in the table's model file and, once the tables are done, in the schema's summary.
void skip(Draft& d, Kind kind, std::string what) {
    d.kinds.push_back(kind);
    d.out.skipped.push_back(std::move(what));
}

void add_schema_objects(const catalog::Schema& schema, ImportedSchema& out) {
    const auto add = [&](const std::vector<catalog::Named>& items, Kind kind,
                         std::string_view label) {
        for (const catalog::Named& item : items) {
            skip(out, kind,
                 std::string(label) + " " + item.name +
                     (item.table.empty() ? "" : " (owned by " + item.table + ")"));
        }
    };
    for (const catalog::Table& t : schema.tables) {
        if (!t.parent.empty())
            skip(out, Kind::partition, "partition " + t.name + " of " + t.parent);
    }
    add(schema.views, Kind::view, "view");
    add(schema.materialized_views, Kind::materialized_view, "materialized view");
    add(schema.foreign_tables, Kind::foreign_table, "foreign table");
    add(schema.functions, Kind::function, "function");
    add(schema.sequences, Kind::sequence, "sequence");
    for (const catalog::EnumType& e : schema.enums) {
        skip(out, Kind::enum_type,
             "enum type " + e.name + " (" + quoted_labels(e.labels) +
                 "), columns of it written as text");
    }
    for (const catalog::Domain& d : schema.domains) {
        std::string what = "domain " + d.name + " over " + d.base_type;
        for (const std::string& check : d.checks)
            what += " " + check;
        skip(out, Kind::domain, what + ", columns of it written as " + d.base_type);
    }
    add(schema.other_types, Kind::other_type, "type");
}

// The logical type of each kind of column of a schema, found once: finding one tries every
// logical type of the standard, and a schema of many tables has few kinds of columns.
class LogicalTypes {
  public:
    struct Found {
        LogicalType type;
        std::string physical{};  // the column type that build writes for it
        bool whole = false;      // of whole numbers, which an identity may be
    };

    LogicalTypes(const generators::Statements& statements, const catalog::Schema& schema) {
        for (const catalog::Table& t : schema.tables) {
            for (const Column& c : t.columns) {
                if (m_found.contains(key(c)))
                    continue;
                Found f{.type = logical_type(statements, c)};
                f.physical = statements.column_type(f.type.attribute);
                const std::optional<generators::TypeKind> kind =
                    generators::type_kind(k_postgres, f.physical);
                f.whole = kind == generators::TypeKind::small_integer ||
                          kind == generators::TypeKind::integer ||
                          kind == generators::TypeKind::big_integer;
                m_found.emplace(key(c), std::move(f));
            }
        }
    }

    // Of a column of the schema.
    const Found& of(const Column& c) const { return m_found.at(key(c)); }

  private:
    // What logical_type reads of a column, which outlives this.
    using Key = std::tuple<std::string_view, char, bool, std::optional<int>, std::optional<int>,
                           std::optional<int>>;
    static Key key(const Column& c) {
        return {c.type_name, c.type_kind, c.array, c.length, c.precision, c.scale};
    }
    std::map<Key, Found> m_found;
};

// The attributes of a table's columns; a column whose name cannot come back is left out.
void add_attributes(Draft& d, const generators::Terms& terms, const LogicalTypes& types) {
    const std::size_t n = d.table->columns.size();
    d.out.model.attributes.reserve(n);
    d.out.database_types.reserve(n);
    d.attribute_at.reserve(n);
    for (const Column& c : d.table->columns) {
        if (const std::string problem = name_problem(c.name, terms); !problem.empty()) {
            skip(d, Kind::column, "column " + c.name + ": " + problem);
            continue;
        }
        const LogicalTypes::Found& found = types.of(c);
        const LogicalType& type = found.type;
        parser::Attribute a = type.attribute;
        a.name = yaml::Value::make_text(c.name);
        a.required = c.not_null;
        if (!c.comment.empty())
            a.description = yaml::Value::make_text(c.comment);
        if (!type.exact) {
            std::string what = "column " + c.name + ": " + c.type + ", written as " +
                               a.type.scalar + ", which builds as " + found.physical;
            // A time without a precision keeps six fractional digits: only the catalog's
            // modifier differs.
            const std::optional<generators::TypeShape> shape =
                generators::type_shape(k_postgres, found.physical);
            if (c.type_kind == 'b' && !c.array && !c.precision && shape && shape->sized &&
                shape->size == 6 && catalog_type_name(shape->name) == c.type_name &&
                c.type_name.starts_with("time"))
                what += ": the same values, with the precision written out";
            skip(d, Kind::column_type, std::move(what));
        }
        const std::string& physical = found.physical;
        const bool whole = found.whole;
        if (c.generated) {
            skip(d, Kind::generated_column,
                 "column " + c.name + ": GENERATED ALWAYS AS (" + c.default_expression + ")");
        } else if (c.identity != catalog::Identity::none && whole) {
            a.identity = true;
            if (c.identity == catalog::Identity::always) {
                skip(d, Kind::identity,
                     "column " + c.name +
                         ": GENERATED ALWAYS AS IDENTITY, written as identity, which builds "
                         "GENERATED BY DEFAULT AS IDENTITY");
            }
        } else if (c.identity != catalog::Identity::none) {
            skip(d, Kind::identity,
                 "column " + c.name + ": GENERATED " +
                     (c.identity == catalog::Identity::always ? "ALWAYS" : "BY DEFAULT") +
                     " AS IDENTITY");
        } else if (!c.default_expression.empty()) {
            const std::optional<Constant> constant = constant_of(c.default_expression);
            std::optional<yaml::Value> value =
                constant ? model_value(*constant, physical, generators::ValueUse::default_value)
                         : std::nullopt;
            if (value) {
                a.default_value = std::move(*value);
            } else {
                std::string what = "column " + c.name + ": DEFAULT " + c.default_expression;
                // The other keyword of the moment than the one that build writes for the column.
                const std::string word = constant && !constant->quoted
                                             ? text::ascii_upper(constant->text)
                                             : std::string();
                if (word == "CURRENT_TIMESTAMP" || word == "LOCALTIMESTAMP") {
                    const generators::Literal moment = generators::column_literal(
                        k_postgres, physical, yaml::Value::make_text("current_timestamp"),
                        generators::ValueUse::default_value);
                    if (moment.problem.empty())
                        what += ", where the model's current_timestamp builds " + moment.text;
                }
                skip(d, Kind::default_value, std::move(what));
            }
        }
        d.attribute_at.emplace(c.name, d.out.model.attributes.size());
        d.out.model.attributes.push_back(std::move(a));
        d.out.database_types.push_back(type.exact ? std::string() : text::ascii_upper(c.type));
    }
}

void add_constraints(Draft& d, const std::string& schema_name,
                     const std::unordered_map<std::string, const Draft*>& imported,
                     const generators::Statements& statements) {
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
                    skip(d, Kind::primary_key,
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
                    skip(d, Kind::primary_key,
                         "primary key " + named(k) + ", written in the order of the columns, (" +
                             joined(in_table_order) + ")");
                }
                break;
            }
            case 'u': {
                if (!has_all(k.columns)) {
                    skip(d, Kind::unique_constraint,
                         "unique constraint " + named(k) + ", on a column left out");
                    break;
                }
                if (k.columns.size() == 1) {
                    d.out.model.attributes[d.attribute_at.at(k.columns.front())].unique = true;
                } else {
                    yaml::Sequence columns;
                    for (const std::string& c : k.columns)
                        columns.push_back(yaml::Value::make_text(c));
                    yaml::Sequence keys = d.out.model.unique.is_sequence()
                                              ? *d.out.model.unique.items
                                              : yaml::Sequence{};
                    keys.push_back(yaml::Value::make_sequence(std::move(columns)));
                    d.out.model.unique = yaml::Value::make_sequence(std::move(keys));
                }
                d.out.unique_names[k.columns] = k.name;
                break;
            }
            case 'c': {
                // A check of allowed values, as build writes it; any other is listed.
                const auto allowed = allowed_values_of(k.definition);
                std::optional<yaml::Sequence> values;
                if (allowed && d.attribute_at.contains(allowed->first) &&
                    !d.out.check_names.contains(allowed->first)) {
                    parser::Attribute& a =
                        d.out.model.attributes[d.attribute_at.at(allowed->first)];
                    const std::string physical = statements.column_type(a);
                    values.emplace();
                    for (const Constant& c : allowed->second) {
                        std::optional<yaml::Value> v =
                            model_value(c, physical, generators::ValueUse::allowed_value);
                        if (!v) {
                            values.reset();
                            break;
                        }
                        values->push_back(std::move(*v));
                    }
                    if (values) {
                        a.allowed_values = yaml::Value::make_sequence(std::move(*values));
                        d.out.check_names[allowed->first] = k.name;
                    }
                }
                if (!values)
                    skip(d, Kind::check_constraint, "check constraint " + named(k));
                break;
            }
            case 'x':
                skip(d, Kind::exclusion_constraint, "exclusion constraint " + named(k));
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
        if (k->reference_schema != schema_name) {
            problem = "it references the schema " + k->reference_schema;
        } else if (!imported.contains(k->reference_table)) {
            problem = "it references a table left out";
        } else if (!has_all(k->columns) ||
                   !std::all_of(
                       k->reference_columns.begin(), k->reference_columns.end(),
                       [&](const std::string& c) {
                           return imported.at(k->reference_table)->attribute_at.contains(c);
                       })) {
            problem = "on a column left out";
        }
        if (!problem.empty()) {
            skip(d, Kind::foreign_key, "foreign key " + named(*k) + ", " + problem);
            continue;
        }
        // One column as a name, several as the list of them.
        const auto names = [](const std::vector<std::string>& columns) {
            if (columns.size() == 1)
                return yaml::Value::make_text(columns.front());
            yaml::Sequence items;
            for (const std::string& c : columns)
                items.push_back(yaml::Value::make_text(c));
            return yaml::Value::make_sequence(std::move(items));
        };
        d.out.model.relationships.push_back({.entity = yaml::Value::make_text(k->reference_table),
                                             .type = yaml::Value::make_text("many-to-one"),
                                             .source_attribute = names(k->columns),
                                             .target_attribute = names(k->reference_columns)});
        if (k->on_delete != catalog::Action::no_action) {
            d.out.model.relationships.back().on_delete =
                yaml::Value::make_text(text::ascii_lower(action_text(k->on_delete)));
        }
        d.out.foreign_key_names.push_back(k->name);
        const std::size_t n = ++to_table[k->reference_table];
        d.bases.push_back(d.table->name + "_" + k->reference_table +
                          (n > 1 ? "_" + std::to_string(n) : ""));
        if (k->on_update != catalog::Action::no_action) {
            skip(
                d, Kind::update_rule,
                "foreign key " + k->name + ": ON UPDATE " + std::string(action_text(k->on_update)));
        }
        if (k->deferrable)
            skip(d, Kind::deferrable_key, "foreign key " + k->name + ": DEFERRABLE");
    }
}

// The relationship indexes among the table's indexes, and the model's own: each other plain index
// of columns; the others, but those that back a key, are listed.
void add_indexes(Draft& d, const std::string& schema_name,
                 const std::vector<const catalog::Index*>& indexes) {
    d.out.index_names.assign(d.out.model.relationships.size(), {});
    const auto columns_of = [](const yaml::Value& names) {
        std::vector<std::string> out;
        if (names.is_sequence()) {
            for (const yaml::Value& n : *names.items)
                out.push_back(n.scalar);
        } else {
            out.push_back(names.scalar);
        }
        return out;
    };
    yaml::Sequence own;
    for (const catalog::Index* i : indexes) {
        if (!i->constraint.empty())
            continue;
        bool taken = false;
        if (i->plain && !i->unique) {
            for (std::size_t r = 0; r < d.out.model.relationships.size() && !taken; ++r) {
                if (d.out.index_names[r].empty() &&
                    columns_of(d.out.model.relationships[r].source_attribute) == i->columns) {
                    d.out.index_names[r] = i->name;
                    taken = true;
                }
            }
        }
        const bool on_columns = i->plain && std::all_of(i->columns.begin(), i->columns.end(),
                                                        [&](const std::string& c) {
                                                            return d.attribute_at.contains(c);
                                                        });
        if (!taken && on_columns) {
            yaml::Sequence columns;
            for (const std::string& c : i->columns)
                columns.push_back(yaml::Value::make_text(c));
            yaml::Mapping entry = {{yaml::Value::make_text("columns"),
                                    yaml::Value::make_sequence(std::move(columns))}};
            if (i->unique)
                entry.push_back(
                    {yaml::Value::make_text("unique"), yaml::Value::make_boolean(true)});
            own.push_back(yaml::Value::make_mapping(std::move(entry)));
            d.out.own_index_names[i->columns] = i->name;
            taken = true;
        }
        if (!taken)
            skip(d, Kind::index, "index " + i->name + ": " + definition(*i, schema_name));
    }
    if (!own.empty())
        d.out.model.indexes = yaml::Value::make_sequence(std::move(own));
}

// The role of each relationship whose foreign key build names with one: the word between the
// names of the two tables and the suffix, where the name gives it back. A number there tells
// relationships to one table apart and is no role.
void add_roles(Draft& d, const generators::Naming& naming, const generators::Affixes& affixes) {
    std::vector<parser::Relationship>& relationships = d.out.model.relationships;
    const std::string prefix = text::ascii_lower(affixes.prefix);
    const std::string suffix = text::ascii_lower(affixes.suffix);
    const auto word = [](const std::string& s) {
        return !s.empty() && s.front() >= 'a' && s.front() <= 'z' &&
               s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
    };
    bool any = false;
    for (std::size_t r = 0; r < relationships.size(); ++r) {
        const std::string& kept = d.out.foreign_key_names[r];
        const std::string start =
            prefix + d.table->name + "_" + relationships[r].entity.scalar + "_";
        if (kept.size() <= start.size() + suffix.size() || !kept.starts_with(start) ||
            !kept.ends_with(suffix))
            continue;
        const std::string role =
            kept.substr(start.size(), kept.size() - start.size() - suffix.size());
        if (word(role)) {
            relationships[r].role = yaml::Value::make_text(role);
            any = true;
        }
    }
    if (!any)
        return;
    // A role that the naming rules refuse, or whose names differ, is no role.
    std::optional<generators::TableNames> names;
    try {
        names = naming.names(d.out.model);
    } catch (const Error&) {
    }
    for (std::size_t r = 0; r < relationships.size(); ++r) {
        if (!names || as_kept(names->foreign_keys[r].name) != d.out.foreign_key_names[r])
            relationships[r].role = {};
    }
}

// The names that build gives the model with `naming`, and what differs from the database's.
void name_table(Draft& d, const generators::Naming& naming, const generators::Affixes& affixes) {
    add_roles(d, naming, affixes);
    ImportedTable& t = d.out;
    t.names = naming.names(t.model);
    const auto compare = [&](const std::string& built, const std::string& kept,
                             std::string_view what) {
        if (!kept.empty() && as_kept(built) != kept)
            skip(d, Kind::name, std::string(what) + " " + kept + ": build names it " + built);
    };
    compare(t.names.primary_key_name, t.primary_key_name, "primary key");
    for (std::size_t r = 0; r < t.model.relationships.size(); ++r) {
        compare(t.names.foreign_keys[r].name, t.foreign_key_names[r], "foreign key");
        compare(t.names.indexes[r].name, t.index_names[r], "index");
        if (t.index_names[r].empty()) {
            t.added.push_back("the index " + t.names.indexes[r].name + " on " +
                              joined(t.names.indexes[r].columns) + ", for the relationship to " +
                              t.model.relationships[r].entity.scalar);
        }
    }
}

}  // namespace

ImportedSchema import_schema(const catalog::Schema& schema,
                             const generators::Statements& statements, unsigned jobs,
                             const std::function<void(const ImportedTable&)>& on_table) {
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
    drafts.reserve(schema.tables.size());
    for (const catalog::Table& t : schema.tables) {
        if (!t.parent.empty())
            continue;
        Draft d;
        d.table = &t;
        if (const std::string problem = name_problem(t.name, terms); !problem.empty()) {
            skip(out, Kind::table, "table " + t.name + ": " + problem);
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
            skip(out, Kind::trigger, "trigger " + trigger.name + " on " + trigger.table);
    }
    std::unordered_map<std::string, std::vector<const catalog::Index*>> indexes;
    for (const catalog::Index& i : schema.indexes)
        indexes[i.table].push_back(&i);

    std::unordered_map<std::string, std::vector<const catalog::Named*>> triggers;
    for (const catalog::Named& trigger : schema.triggers)
        triggers[trigger.table].push_back(&trigger);

    // Each table's model on its own but for the relationships, which read the attributes of the
    // tables they reference: those first for every table.
    const LogicalTypes types(statements, schema);
    parallel::for_each(drafts.size(), jobs, [&](std::size_t n) {
        Draft& d = drafts[n];
        if (d.table->partitioned) {
            skip(d, Kind::partitioned_table,
                 "partitioned by " + d.table->partition_key + ", written as one table");
        }
        add_attributes(d, terms, types);
    });
    const std::vector<const catalog::Index*> no_indexes;
    const std::vector<const catalog::Named*> no_triggers;
    const auto of_table = [](const auto& by_table, const std::string& table, const auto& none) {
        const auto found = by_table.find(table);
        return found == by_table.end() ? &none : &found->second;
    };
    parallel::for_each(drafts.size(), jobs, [&](std::size_t n) {
        Draft& d = drafts[n];
        add_constraints(d, out.schema, imported, statements);
        add_indexes(d, out.schema, *of_table(indexes, d.table->name, no_indexes));
        for (const catalog::Named* trigger : *of_table(triggers, d.table->name, no_triggers))
            skip(d, Kind::trigger, "trigger " + trigger->name);
    });
    std::vector<std::pair<std::string, std::string>> primary_keys, foreign_keys, index_names;
    for (const Draft& d : drafts) {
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

    const generators::Naming naming(out.abbreviations, out.naming);
    parallel::for_each(drafts.size(), jobs, [&](std::size_t n) {
        name_table(drafts[n], naming, out.naming.foreign_key);
        if (on_table)
            on_table(drafts[n].out);
    });
    // The schema's objects first, then each table's in the order of the tables.
    out.tables.reserve(drafts.size());
    for (Draft& d : drafts) {
        for (std::size_t k = 0; k < d.kinds.size(); ++k)
            out.skipped.push_back({d.kinds[k], d.out.model.entity_name, d.out.skipped[k]});
        out.tables.push_back(std::move(d.out));
    }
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
        // The database's own names of the other keys and indexes, found by their columns.
        const auto as_catalog = [](const std::vector<std::string>& columns) {
            std::vector<std::string> out;
            for (const std::string& c : columns)
                out.push_back(text::ascii_lower(c));
            return out;
        };
        for (generators::UniqueKeyInfo& k : live.unique_keys) {
            if (const auto found = t.unique_names.find(as_catalog(k.columns));
                found != t.unique_names.end())
                k.name = kept(k.name, found->second);
        }
        for (generators::CheckInfo& c : live.checks) {
            if (const auto found = t.check_names.find(text::ascii_lower(c.column));
                found != t.check_names.end())
                c.name = kept(c.name, found->second);
        }
        for (std::size_t i = live.foreign_keys.size(); i < t.names.indexes.size(); ++i) {
            generators::IndexInfo index = t.names.indexes[i];
            if (const auto found = t.own_index_names.find(as_catalog(index.columns));
                found != t.own_index_names.end()) {
                index.name = kept(index.name, found->second);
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

// A value of a model in the file's form: text quoted where YAML needs it, other scalars as written,
// a list in brackets.
std::string value_text(const yaml::Value& value) {
    if (value.is_sequence()) {
        std::string out = "[";
        for (const yaml::Value& v : *value.items)
            out += (out.size() > 1 ? ", " : "") + value_text(v);
        return out + "]";
    }
    return value.is_text() ? yaml::scalar_text(value.scalar) : value.scalar;
}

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
        if (a.unique)
            out += "    unique: true\n";
        if (a.identity)
            out += "    identity: true\n";
        if (!a.default_value.is_null())
            out += "    default: " + value_text(a.default_value) + "\n";
        if (!a.allowed_values.is_null())
            out += "    allowed_values: " + value_text(a.allowed_values) + "\n";
    }
    if (!m.relationships.empty())
        out += "relationships:\n";
    for (const parser::Relationship& r : m.relationships) {
        out += "  - entity: " + yaml::scalar_text(r.entity.scalar) + "\n";
        out += "    type: " + yaml::scalar_text(r.type.scalar) + "\n";
        if (r.role.is_text())
            out += "    role: " + yaml::scalar_text(r.role.scalar) + "\n";
        out += "    source_attribute: " + value_text(r.source_attribute) + "\n";
        out += "    target_attribute: " + value_text(r.target_attribute) + "\n";
        if (r.on_delete.is_text())
            out += "    on_delete: " + yaml::scalar_text(r.on_delete.scalar) + "\n";
    }
    if (m.unique.is_sequence()) {
        out += "unique:\n";
        for (const yaml::Value& key : *m.unique.items)
            out += "  - " + value_text(key) + "\n";
    }
    if (m.indexes.is_sequence()) {
        out += "indexes:\n";
        for (const yaml::Value& index : *m.indexes.items) {
            out += "  - {columns: " + value_text(*index.find("columns"));
            if (index.find("unique") != nullptr)
                out += ", unique: true";
            out += "}\n";
        }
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

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "check/index.hpp"
#include "check/namespaces.hpp"
#include "error.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "parser/model_parser.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::check {

namespace {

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

// The combining marks (Unicode category M) of `name`, each once and quoted, in the order of their
// first appearance.
std::vector<std::string> combining_marks(std::string_view name) {
    std::vector<std::string> marks;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        if (!text::is_mark(text::next_code_point(name, pos)))
            continue;
        std::string mark = text::quoted(name.substr(start, pos - start));
        if (std::find(marks.begin(), marks.end(), mark) == marks.end())
            marks.push_back(std::move(mark));
    }
    return marks;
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
            out.add(place_of(note.value.mark), rule::unknown_key, std::move(message));
        } else {
            const bool counts = yaml::is_truthy(note.value);
            // Built by appending: g++ 12 warns falsely (-Wrestrict) of "'" + std::string.
            std::string message = "'";
            message += note.field;
            message += "' is " + yaml::describe(note.value) + ", which counts as " +
                       (counts ? "true" : "false") + "; write true or false";
            out.add(place_of(note.value.mark), rule::not_boolean, std::move(message));
        }
    }
}

// With a type standard, the types and their sizes are checked against it (check_types).
void check_values(Collector& out, const parser::LogicalModel& model, bool standard) {
    for (const parser::Attribute& a : model.attributes) {
        if (standard)
            break;
        const std::vector<std::string_view>& types = generators::logical_types();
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
            out.add(place_of(a.type, a.mark), rule::unknown_type, std::move(message));
        }
        if (!a.length.is_null()) {
            out.add(place_of(a.length.mark), rule::size_ignored,
                    "no script reads 'length': a text column gets its dialect's text type whatever "
                    "the length");
        }
        for (const auto& [key, value] :
             {std::pair{"precision", &a.precision}, std::pair{"scale", &a.scale}}) {
            if (!value->is_null()) {
                out.add(place_of(value->mark), rule::size_ignored,
                        std::string("no script reads '") + key +
                            "' without a type standard, standards/types.yml: the column type "
                            "does not depend on it");
            }
        }
    }
    for (const parser::Relationship& r : model.relationships) {
        // The diagram reads the type in any case.
        const std::span<const std::string_view> types = parser::relationship_types();
        const bool known =
            r.type.is_text() &&
            std::find(types.begin(), types.end(), text::to_lower(r.type.scalar)) != types.end();
        if (known)
            continue;
        std::string message = "the relationship type ";
        message += r.type.is_text() ? text::quoted(r.type.scalar) + " is not"
                                    : "is " + yaml::describe(r.type) + ", not";
        message += " one of " + listed(types) + ", so the diagram draws it as one-to-many";
        if (r.type.is_text()) {
            const std::string_view close = closest(r.type.scalar, views(types));
            if (!close.empty())
                message += "; did you mean " + text::quoted(close) + "?";
        }
        out.add(place_of(r.type, r.mark), rule::unknown_relationship_type, std::move(message));
    }
}

void check_identifier(const Dialect& dialect, generators::Version target, Kind kind,
                      std::string_view name, Gather& out) {
    const std::string what = the_name(kind, name);
    const std::string_view fix = advice_for(kind);
    if (generators::is_reserved_word(dialect, name)) {
        out.add(dialect.key, rule::reserved_word,
                what + " is a reserved word; " + std::string(fix));
    }
    const auto unit = [](const generators::IdentifierLimit& limit) {
        switch (limit.unit) {
            case generators::LengthUnit::bytes:
                return std::string(" bytes");
            case generators::LengthUnit::characters:
                return std::string(" characters");
            case generators::LengthUnit::utf16_units:
                return std::string(" UTF-16 code units");
        }
        return std::string();
    };
    const generators::IdentifierLimit limit = generators::identifier_limit(dialect, target);
    if (limit.over == generators::OverLimit::refused && limit.length != 0) {
        const std::size_t length = generators::identifier_length(limit, name);
        if (length > limit.length) {
            std::string of;
            if (limit.length != dialect.identifier_limit.length) {
                of = " of " + std::string(dialect.title) + " before " +
                     std::string(dialect.older_limit_until);
            }
            out.add(dialect.key, rule::name_too_long,
                    what + " is " + std::to_string(length) + unit(limit) +
                        " long, over the limit of " + std::to_string(limit.length) + unit(limit) +
                        of + "; " + std::string(fix));
        }
    }
    if (!text::is_ascii(name)) {
        if (dialect.other_letters == generators::OtherLetters::refused) {
            out.add(dialect.key, rule::name_letters,
                    what +
                        " holds letters outside A-Z, which a name without quotes cannot hold "
                        "here; " +
                        std::string(fix));
        } else if (dialect.other_letters == generators::OtherLetters::not_folded) {
            out.add(dialect.key, rule::unfolded_letters,
                    what +
                        " holds letters outside A-Z, which the database does not fold to lower "
                        "case: a query must write them exactly as the script does");
        }
        // Where no letter beyond A-Z may stand, the error above covers the marks too.
        if (!dialect.marks_unquoted && dialect.other_letters != generators::OtherLetters::refused) {
            const std::vector<std::string> marks = combining_marks(name);
            if (!marks.empty()) {
                out.add(dialect.key, rule::combining_mark,
                        what + " holds " +
                            (marks.size() == 1 ? "the combining mark " : "the combining marks ") +
                            listed(std::vector<std::string_view>(marks.begin(), marks.end())) +
                            ", which the database's rule for names without quotes leaves out: it "
                            "may refuse the script; " +
                            std::string(fix));
            }
        }
    }
    if (dialect.letter_first && !name.empty() && name.front() == '_') {
        out.add(dialect.key, rule::leading_underscore,
                what +
                    " begins with an underscore, but a name without quotes must begin with a "
                    "letter; " +
                    std::string(fix));
    }
}

}  // namespace

void ProjectCheck::State::check_table_alone(Collector& out, const parser::LogicalModel& model,
                                            Facts& facts) const {
    const Place here = place_of(model.entity_mark);
    generators::ScriptFileName script = generators::script_file_name(model.entity_name);
    if (!script.refused.empty()) {
        out.add(here, rule::script_name,
                "the entity name " + text::quoted(model.entity_name) +
                    " cannot name a script file: " + script.refused + "; rename the entity");
        return;
    }
    facts.script = std::move(script.name);

    try {
        facts.table = naming.names(model);
    } catch (const Error& e) {
        out.add(place_of(yaml::Mark{e.line, e.column}), rule::name_refused, e.what());
        return;
    }
    const generators::TableNames& info = *facts.table;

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
        const std::string& column = info.columns[i];
        const Place place = place_of(a.name, a.mark);
        own.push_back({column, Kind::column, place});
        if (const auto [it, inserted] = column_of.try_emplace(column, i); !inserted) {
            const parser::Attribute& first = model.attributes[it->second];
            out.add(place, rule::duplicate_column,
                    "the attribute " + text::quoted(a.name.scalar) + " becomes the column " +
                        column + ", as the attribute " + text::quoted(first.name.scalar) + " at " +
                        where(place_of(first.name, first.mark)) + " does; rename one of them");
        }
    }

    // The indexes that each dialect's script makes, of those of every relationship.
    facts.attributes.reserve(info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        Facts::Attribute& a = facts.attributes.emplace_back();
        a.primary_key = model.attributes[i].primary_key;
        for (const generators::Statements& s : statements)
            a.types.push_back(s.column_type(model.attributes[i]));
    }
    facts.relationships.reserve(info.foreign_keys.size());
    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        facts.relationships.push_back({.entity = r.entity.scalar,
                                       .entity_mark = mark_of(place_of(r.entity, r.mark)),
                                       .source_mark = mark_of(place_of(r.source_attribute, r.mark)),
                                       .target_mark = mark_of(place_of(r.target_attribute, r.mark)),
                                       .target_given = given(r.target_attribute)});
    }
    facts.index_absent = {dialects.size(),
                          std::vector<bool>(info.indexes.size() * dialects.size(), false)};
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        if (dialects[d]->indexes == generators::IndexRule::every_relationship)
            continue;
        const std::vector<generators::IndexInfo> made =
            generators::Statements(*dialects[d]).created_indexes(info);
        for (std::size_t i = 0; i < info.indexes.size(); ++i) {
            const bool is_made = std::any_of(made.begin(), made.end(), [&](const auto& x) {
                return x.name == info.indexes[i].name;
            });
            if (!is_made)
                facts.index_absent.set(i, d);
        }
    }

    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        const generators::ForeignKeyInfo& fk = info.foreign_keys[i];
        const Place place = place_of(r.entity, r.mark);
        own.push_back({fk.name, Kind::foreign_key, place});
        own.push_back({info.indexes[i].name, Kind::index, place, static_cast<std::uint32_t>(i)});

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
            out.add(place_of(r.source_attribute, r.mark), rule::missing_source_column,
                    std::move(message));
        } else {
            facts.relationships[i].source = static_cast<std::uint32_t>(column->second);
            if (!given(r.source_attribute) && model.attributes[column->second].primary_key) {
                out.add(place_of(r.mark), rule::source_is_primary_key,
                        "the relationship gives no source_attribute, so its column is " +
                            fk.column +
                            ", the table's own primary key; name the column that holds the "
                            "reference");
            }
        }
    }

    const auto left_out = [&](const OwnName& n, std::size_t d) {
        return n.absent != k_none && facts.index_absent.test(n.absent, d);
    };
    for (const OwnName& n : own) {
        Gather found;
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            if (!left_out(n, d))
                check_identifier(*dialects[d], settings.targets.version(*dialects[d]), n.kind,
                                 n.text, found);
        }
        out.add(n.place, found);
    }
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const std::vector<std::string_view>& types = generators::logical_types();
        // A logical type that a dialect's map lacks takes its default, a text type; with a type
        // standard the types are its own.
        if (settings.types || !a.type.is_text() || a.type.scalar == "text" ||
            std::find(types.begin(), types.end(), a.type.scalar) == types.end())
            continue;
        Gather found;
        for (const Dialect* d : dialects) {
            const bool mapped = std::any_of(d->types.begin(), d->types.end(), [&](const auto& t) {
                return t.logical == a.type.scalar;
            });
            if (!mapped) {
                found.add(d->key, rule::unmapped_type,
                          "the " + a.type.scalar + " column " + info.columns[i] + " becomes " +
                              std::string(d->default_type) +
                              ", a text column: the type map has no " + a.type.scalar + " type");
            }
        }
        out.add(place_of(a.type.mark), found);
    }

    check_table_types(out, model);

    std::map<std::size_t, Gather> collisions;
    const auto text_of = [](const OwnName& n) { return n.text; };
    const auto where_in_file = [&](const OwnName& first, const OwnName&) {
        return where(first.place);
    };
    for (std::size_t d = 0; d < dialects.size(); ++d)
        collide<OwnName>(*dialects[d], d, own, true, false, text_of, where_in_file, left_out,
                         collisions);
    for (auto& [i, found] : collisions)
        out.add(own[i].place, found);
}

ProjectCheck::Prepared ProjectCheck::prepare(std::string file,
                                             const parser::LogicalModel& model) const {
    Prepared prepared;
    prepared.file = std::move(file);
    Facts& facts = prepared.facts;
    facts.entity = model.entity_name;
    facts.entity_mark = model.entity_mark;
    Collector out{m->keep,      m->settings.ignored, prepared.findings,
                  facts.errors, facts.warnings,      prepared.file};
    check_notes(out, model);
    check_values(out, model, m->settings.types != nullptr);
    m->check_types(out, model);
    prepared.clash_at = prepared.findings.size();
    // Without a dialect no script is written, and no database has names to refuse.
    if (!m->dialects.empty())
        m->check_table_alone(out, model, facts);
    return prepared;
}

}  // namespace morvane::check

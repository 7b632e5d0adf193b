/*
 * Checks one model by itself and collects the Facts that the checks across models need. prepare
 * drives it: the reader's notes, the written values and the types come first, then, when a dialect
 * is selected, the table as the scripts would make it. That last step needs the script file name
 * and the table's names before anything else and ends early without them, because the rest pairs
 * the made names with the model's entries by position. Findings that depend on the database pass
 * through a Gather, which joins the dialects that share a message, and then a Collector, which
 * applies the ignore list and counts.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "check/index.hpp"
#include "check/namespaces.hpp"
#include "error.hpp"
#include "generators/literal.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "parser/model_parser.hpp"
#include "text/ascii.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::check {

namespace {

// "a, b and c".
std::string listed(std::span<const std::string_view> words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The last word is the one where i + 1 equals the size: of three words, the second (i = 1)
        // gets ", " and the third (i = 2) gets " and ". A single word comes back as it is, and no
        // words give an empty string.
        if (i != 0)
            out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

// Copies the views, not the letters, so the words must outlive the result.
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
    // next_code_point moves pos past the code point it reads, which is what ends the loop; start
    // keeps where it began. For "e" followed by U+0301, two bytes in UTF-8, the second round has
    // start 1 and pos 3, and the mark is the two bytes between them.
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
        // Keys, checks, defaults and indexes come here: no single attribute or entity entry is
        // their whole name.
        default:
            return "rename the entity or change the prefix or suffix in the naming standard";
    }
}

// Turns what the reader noted while parsing into findings. A note that is not about an unknown key
// is taken to be about a value that is no boolean.
void check_notes(Collector& out, const parser::LogicalModel& model) {
    for (const parser::ReaderNote& note : model.notes) {
        if (note.kind == parser::ReaderNote::Kind::unknown_key) {
            const std::span<const std::string_view> known = parser::known_keys(note.section);
            std::string message = "unknown key '" + note.value.scalar + "' in " +
                                  std::string(section_name(note.section));
            const std::string_view close = closest(note.value.scalar, views(known));
            // The full list of keys is given only when no key is close enough to suggest.
            if (!close.empty()) {
                message += ": did you mean '" + std::string(close) + "'?";
            } else {
                message += "; the keys read there are " + listed(known);
            }
            out.add(place_of(note.value.mark), rule::unknown_key, std::move(message));
        } else {
            // The message states the reading the value gets, so that the user can see whether true
            // or false keeps the present result.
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
        // Leaves the loop over the attributes, not the function: the relationship types below are
        // checked with or without a standard.
        if (standard)
            break;
        const std::vector<std::string_view>& types = generators::logical_types();
        // A list, a mapping or an absent type has no text to look up and counts as unknown. The
        // comparison is exact, so another case is unknown as well.
        const bool known =
            a.type.is_text() && std::find(types.begin(), types.end(), a.type.scalar) != types.end();
        if (!known) {
            std::string message = "the type ";
            // Two sentences share the ending: a text gives "the type ... is not one of", with the
            // word quoted, and anything else "the type is ..., not one of", with a description in
            // place of the word.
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
        // A value that is not null is written in the file, so its own mark serves and the
        // attribute's is not needed as a fallback.
        if (!a.length.is_null()) {
            out.add(place_of(a.length.mark), rule::size_ignored,
                    "no script reads 'length': a text column gets its dialect's text type whatever "
                    "the length");
        }
        // The pairs hold pointers, so the two values are looked at in place and not copied into
        // the list.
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

// Tests one name against the rules of one dialect. The tests do not exclude each other, so a name
// can get several findings, and calling this for each dialect with the same out joins equal
// messages into one. The target release matters to the length limit alone.
void check_identifier(const Dialect& dialect, generators::Version target, Kind kind,
                      std::string_view name, Gather& out) {
    // Most names pass every test: their words are only made for a finding.
    const auto what = [&] { return the_name(kind, name); };
    const std::string_view fix = advice_for(kind);
    if (generators::is_reserved_word(dialect, name)) {
        out.add(dialect.key, rule::reserved_word,
                what() + " is a reserved word; " + std::string(fix));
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
    // A length of 0 means there is no limit to test. A dialect that does something other than
    // refuse a long name is not reported here.
    if (limit.over == generators::OverLimit::refused && limit.length != 0) {
        // The limit goes along because it sets the unit: a name of 20 letters "é" is 20 characters
        // but 40 bytes in UTF-8. A name exactly at the limit passes.
        const std::size_t length = generators::identifier_length(limit, name);
        if (length > limit.length) {
            std::string of;
            // A limit other than the dialect's usual one belongs to an older target release, so
            // the message says up to which release it holds.
            if (limit.length != dialect.identifier_limit.length) {
                of = " of " + std::string(dialect.title) + " before " +
                     std::string(dialect.older_limit_until);
            }
            out.add(dialect.key, rule::name_too_long,
                    what() + " is " + std::to_string(length) + unit(limit) +
                        " long, over the limit of " + std::to_string(limit.length) + unit(limit) +
                        of + "; " + std::string(fix));
        }
    }
    // A name in ASCII has neither letters beyond A-Z nor combining marks, so both tests below can
    // be passed over together.
    if (!text::is_ascii(name)) {
        if (dialect.other_letters == generators::OtherLetters::refused) {
            out.add(dialect.key, rule::name_letters,
                    what() +
                        " holds letters outside A-Z, which a name without quotes cannot hold "
                        "here; " +
                        std::string(fix));
        } else if (dialect.other_letters == generators::OtherLetters::not_folded) {
            out.add(dialect.key, rule::unfolded_letters,
                    what() +
                        " holds letters outside A-Z, which the database does not fold to lower "
                        "case: a query must write them exactly as the script does");
        }
        // Where no letter beyond A-Z may stand, the error above covers the marks too.
        if (!dialect.marks_unquoted && dialect.other_letters != generators::OtherLetters::refused) {
            const std::vector<std::string> marks = combining_marks(name);
            if (!marks.empty()) {
                out.add(dialect.key, rule::combining_mark,
                        what() + " holds " +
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
                what() +
                    " begins with an underscore, but a name without quotes must begin with a "
                    "letter; " +
                    std::string(fix));
    }
}

}  // namespace

// The delete rule of a relationship: one that no database knows, one that a selected database
// lacks or writes otherwise, one that it records without applying, SET NULL on a required column.
void ProjectCheck::State::check_delete_rule(Collector& out, const parser::Relationship& r,
                                            const generators::ForeignKeyInfo& fk,
                                            const std::vector<std::uint32_t>& sources,
                                            const parser::LogicalModel& model) const {
    const Place place = place_of(r.on_delete, r.mark);
    const std::optional<generators::DeleteRule> rule = generators::read_delete_rule(r.on_delete);
    // A word that cannot be read is the same mistake in each dialect, so it is reported once,
    // without a Gather. The rest of the method needs the rule and cannot go on.
    if (!rule) {
        const std::vector<std::string_view> words = views(generators::delete_rule_words());
        std::string message = "the delete rule ";
        message += r.on_delete.is_text() ? text::quoted(r.on_delete.scalar) + " is not"
                                         : "is " + yaml::describe(r.on_delete) + ", not";
        message += " one of " + listed(words) + ", so the foreign key gets none";
        if (r.on_delete.is_text()) {
            // Lower case first, so that the case does not count as a difference: CASCAD is
            // compared as cascad.
            const std::string_view close = closest(text::to_lower(r.on_delete.scalar), words);
            if (!close.empty())
                message += "; did you mean " + text::quoted(close) + "?";
        }
        out.add(place, rule::unknown_delete_rule, std::move(message));
        return;
    }
    if (*rule == generators::DeleteRule::none)
        return;
    // The words leave out none, whose value is 0, so the rule with value 1 is word 0. The
    // enumeration and the list must keep the same order.
    const std::string word(generators::delete_rule_words()[static_cast<std::size_t>(*rule) - 1]);
    Gather found;
    for (const Dialect* d : dialects) {
        // There are three outcomes: no form, so the script drops the rule; a form with an
        // approximation, whose text is the finding; and a form without one, which needs no
        // finding. Whether the database enforces keys is a separate question and can add a second
        // finding.
        const generators::DeleteRuleForm* form = generators::delete_rule_form(*d, *rule);
        if (form == nullptr) {
            found.add(d->key, rule::delete_rule_missing,
                      std::string(d->title) + " has no ON DELETE " + text::ascii_upper(word) +
                          ", so the script writes the foreign key " + fk.name +
                          " without a delete rule");
        } else if (!form->approximation.empty()) {
            found.add(d->key, rule::delete_rule_approximated, std::string(form->approximation));
        }
        if (!d->enforces_keys) {
            found.add(d->key, rule::delete_rule_not_enforced,
                      "the database does not enforce foreign keys: the delete rule of " + fk.name +
                          " is recorded, never applied");
        }
    }
    out.add(place, found);
    if (*rule == generators::DeleteRule::set_null) {
        // sources runs parallel to fk.columns, with k_none for a column the table lacks. A primary
        // key column counts as required even when it is not marked so. One such column is enough
        // to make the delete fail, hence the break after the first.
        for (std::size_t c = 0; c < sources.size(); ++c) {
            const std::uint32_t s = sources[c];
            if (s != k_none && (model.attributes[s].required || model.attributes[s].primary_key)) {
                out.add(place, rule::set_null_required,
                        "on_delete set null empties the referring columns, but " + fk.columns[c] +
                            " is required: a delete that reaches its rows fails");
                break;
            }
        }
    }
}

// Checks the table that one model becomes and fills facts on the way. An early return leaves
// facts.table unset and the lists of attributes, relationships and keys empty. The attributes,
// info.columns, check_names and default_names share one index throughout.
void ProjectCheck::State::check_table_alone(Collector& out, const parser::LogicalModel& model,
                                            Facts& facts) const {
    const Place here = place_of(model.entity_mark);
    generators::ScriptFileName script = generators::script_file_name(model.entity_name);
    // No script can be written under a refused name, so the checks of its contents are left out
    // too.
    if (!script.refused.empty()) {
        out.add(here, rule::script_name,
                "the entity name " + text::quoted(model.entity_name) +
                    " cannot name a script file: " + script.refused + "; rename the entity");
        return;
    }
    facts.script = std::move(script.name);

    try {
        // The error carries the line and column of the entry whose name could not be made, which
        // becomes the place of the finding instead of ending the whole check.
        facts.table = naming.names(model);
    } catch (const Error& e) {
        out.add(place_of(yaml::Mark{e.line, e.column}), rule::name_refused, e.what());
        return;
    }
    // The views in own and the keys of column_of point into these names, so facts.table must not
    // be assigned again before the method ends.
    const generators::TableNames& info = *facts.table;

    // The names of this table, for its own namespaces and the dialects' limits.
    std::vector<OwnName> own;
    // An estimate that saves regrowth, not a bound: 5 columns and 2 foreign keys reserve 5 + 2 + 4
    // = 11, while checks, defaults, unique keys and the model's own indexes come on top.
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
        // try_emplace keeps the first attribute of a column name, so a third duplicate is also
        // reported against the first, and later lookups by name lead to the first.
        if (const auto [it, inserted] = column_of.try_emplace(column, i); !inserted) {
            const parser::Attribute& first = model.attributes[it->second];
            out.add(place, rule::duplicate_column,
                    "the attribute " + text::quoted(a.name.scalar) + " becomes the column " +
                        column + ", as the attribute " + text::quoted(first.name.scalar) + " at " +
                        where(place_of(first.name, first.mark)) + " does; rename one of them");
        }
    }

    // Defaults and allowed values, typed by each dialect's column type; a value that does not fit
    // is left out of the script.
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const std::string& column = info.columns[i];
        const auto check_value = [&](const yaml::Value& value, generators::ValueUse use,
                                     const std::string& what) {
            // The message holds the physical type, so dialects that give the same type and problem
            // share one finding, while a dialect with another type gets its own.
            Gather found;
            for (std::size_t d = 0; d < dialects.size(); ++d) {
                // statements, versions and dialects run in parallel: index d means the same
                // dialect in each.
                const std::string physical = statements[d].column_type(a);
                const generators::Literal literal =
                    generators::column_literal(*dialects[d], physical, value, use);
                if (!literal.problem.empty()) {
                    found.add(dialects[d]->key, rule::value_does_not_fit,
                              what + " does not fit the " + physical + " column " + column +
                                  ", so the script leaves it out: " + literal.problem);
                }
            }
            out.add(place_of(value, a.mark), found);
        };
        const Place place = place_of(a.name, a.mark);
        if (!info.check_names[i].empty())
            own.push_back({info.check_names[i], Kind::check, place});
        if (!info.default_names[i].empty())
            own.push_back({info.default_names[i], Kind::default_value, place,
                           static_cast<std::uint32_t>(info.indexes.size())});
        if (!a.default_value.is_null()) {
            // An identity with a default is refused whatever the dialect, and the default itself
            // is then not tested against the column type.
            if (a.identity) {
                out.add(place_of(a.default_value, a.mark), rule::identity_refused,
                        "the identity column " + column +
                            " takes its values from the database and no default; remove one of "
                            "them");
            } else {
                check_value(a.default_value, generators::ValueUse::default_value, "the default");
            }
        }
        if (a.allowed_values.is_null())
            continue;
        // An absent list has been passed over above; a single value or an empty list ends here,
        // since neither gives the script values to check.
        if (!a.allowed_values.is_sequence() || a.allowed_values.items->empty()) {
            out.add(place_of(a.allowed_values, a.mark), rule::allowed_values_not_list,
                    "allowed_values must be a list of the values that " + column +
                        " may hold, not " + yaml::describe(a.allowed_values) +
                        "; the script makes no check of it");
            continue;
        }
        // One call for each value, so that each finding stands at the value that does not fit.
        for (const yaml::Value& v : *a.allowed_values.items)
            check_value(v, generators::ValueUse::allowed_value, "the allowed value");
    }

    // Identity columns: whole numbers, of a release that has them, and one a table where the
    // database allows no more.
    std::size_t first_identity = info.columns.size();
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        if (!a.identity)
            continue;
        Gather kinds;
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            const Dialect& dialect = *dialects[d];
            const std::string type = statements[d].column_type(a);
            const std::optional<generators::TypeKind> kind = generators::type_kind(dialect, type);
            const std::optional<generators::TypeShape> shape =
                generators::type_shape(dialect, type);
            // Scaled means that digits may follow the decimal point: DECIMAL(10,2) has a comma and
            // no zero scale, so it is scaled; DECIMAL(10,0), DECIMAL(10, 0) and DECIMAL(10) are
            // not.
            const bool scaled = shape && shape->sized && type.find(',') != std::string::npos &&
                                type.find(",0)") == std::string::npos &&
                                type.find(", 0)") == std::string::npos;
            // A type whose kind is unknown is not taken as whole. A general number type passes
            // when it has no scale.
            const bool whole = kind && (*kind == generators::TypeKind::small_integer ||
                                        *kind == generators::TypeKind::integer ||
                                        *kind == generators::TypeKind::big_integer ||
                                        (*kind == generators::TypeKind::number && !scaled));
            if (!whole) {
                kinds.add(dialect.key, rule::identity_refused,
                          "the column " + info.columns[i] +
                              " is an identity, whose values are whole numbers, but its type is " +
                              type + "; make it identifier or integer");
            }
            const generators::Version target = settings.targets.version(dialect);
            // An empty identity_from sets no lower limit on the release. When it is given, it must
            // be a version that parse_version can read, as the result is used directly.
            if (!dialect.identity_from.empty() &&
                target < *generators::parse_version(dialect.identity_from)) {
                kinds.add(dialect.key, rule::identity_refused,
                          "an identity column needs release " + std::string(dialect.identity_from) +
                              " or later, and the scripts are for an older one");
            }
        }
        out.add(place_of(a.type, a.mark), kinds);
        // The size of the column list stands for "none so far". The first identity column is
        // remembered after its type has been checked; the later ones are each compared with it.
        if (first_identity == info.columns.size()) {
            first_identity = i;
            continue;
        }
        Gather found;
        for (const Dialect* d : dialects) {
            if (d->single_identity) {
                found.add(d->key, rule::identity_twice,
                          "the table " + info.table_name + " has an identity column already, " +
                              info.columns[first_identity] + " at " +
                              where(place_of(model.attributes[first_identity].name,
                                             model.attributes[first_identity].mark)) +
                              ", and the database allows one");
            }
        }
        out.add(place_of(a.name, a.mark), found);
    }

    // What the checks across models take of the columns and relationships.
    facts.attributes.reserve(info.columns.size());
    for (std::size_t i = 0; i < info.columns.size(); ++i) {
        Facts::Attribute& a = facts.attributes.emplace_back();
        a.primary_key = model.attributes[i].primary_key;
        a.mark = mark_of(place_of(model.attributes[i].name, model.attributes[i].mark));
        // One type for each dialect in selection order, so that entry d belongs to dialects[d].
        for (const generators::Statements& s : statements)
            a.types.push_back(s.column_type(model.attributes[i]));
    }
    facts.relationships.reserve(info.foreign_keys.size());
    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        // The sources and their marks stay empty here and are filled in the loop over the foreign
        // keys below. target_given decides how check_links words a missing target column: as a
        // wrong name or as a derived one.
        facts.relationships.push_back(
            {.entity = r.entity.scalar,
             .entity_mark = mark_of(place_of(r.entity, r.mark)),
             .target_mark = mark_of(place_of(r.target_attribute, r.mark)),
             .target_given = given(r.target_attribute) || r.target_attribute.is_sequence()});
    }
    // The indexes that each dialect's script makes, of those of every relationship and the
    // model's own; the last row tells the dialects that give defaults no name.
    const std::size_t unnamed_defaults = info.indexes.size();
    // One bit for each row and dialect, all false at first, meaning that the script makes the
    // name. With 3 indexes and 2 dialects there are 4 rows and 8 bits.
    facts.index_absent = {dialects.size(),
                          std::vector<bool>((info.indexes.size() + 1) * dialects.size(), false)};
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        if (!dialects[d]->named_defaults)
            facts.index_absent.set(unnamed_defaults, d);
    }
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        // Such a dialect makes all the indexes, so its bits stay false.
        if (dialects[d]->indexes == generators::IndexRule::every_relationship)
            continue;
        // Asks the script generator itself what it makes, so that this check follows its choice
        // and does not repeat its rules. An index whose name is not in the answer is left out
        // there.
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

    // Where an attribute that a relationship or a key names is missing: its closest name.
    const auto did_you_mean = [&](std::string_view written) {
        // The candidates are the attribute names as written, not the column names, because the
        // suggestion must be a word the user can put in the model.
        std::vector<std::string_view> names;
        for (const parser::Attribute& a : model.attributes) {
            if (a.name.is_text())
                names.push_back(a.name.scalar);
        }
        const std::string_view close = closest(written, names);
        return close.empty() ? std::string() : "; did you mean " + text::quoted(close) + "?";
    };
    // The written names of a name or a list of them, with their places.
    const auto written_names = [](const yaml::Value& value, yaml::Mark entry) {
        // Each item of a list gets its own place, falling back to the entry's. Anything else gives
        // exactly one pair, with an empty name when nothing is written.
        std::vector<std::pair<std::string_view, Place>> out;
        if (value.is_sequence()) {
            for (const yaml::Value& v : *value.items)
                out.push_back({v.scalar, place_of(v, entry)});
        } else {
            out.push_back({value.scalar, place_of(value, entry)});
        }
        return out;
    };

    for (std::size_t i = 0; i < info.foreign_keys.size(); ++i) {
        // Index i means the same relationship in model.relationships, info.foreign_keys and
        // facts.relationships, and info.indexes begins with the relationships' indexes in that
        // order.
        const parser::Relationship& r = model.relationships[i];
        const generators::ForeignKeyInfo& fk = info.foreign_keys[i];
        const Place place = place_of(r.entity, r.mark);
        own.push_back({fk.name, Kind::foreign_key, place});
        own.push_back({info.indexes[i].name, Kind::index, place, static_cast<std::uint32_t>(i)});

        std::vector<std::uint32_t>& sources = facts.relationships[i].sources;
        const auto written = written_names(r.source_attribute, r.mark);
        // A list gives each column the place of its own item; for a single or derived name the
        // place is that of source_attribute, or of the relationship when the key is absent.
        for (std::size_t c = 0; c < fk.columns.size(); ++c) {
            facts.relationships[i].source_marks.push_back(
                mark_of(r.source_attribute.is_sequence() ? written[c].second
                                                         : place_of(r.source_attribute, r.mark)));
        }
        // sources gets one entry for each column, found or not, so that it stays in step with
        // fk.columns and the targets: columns at position 0 and one missing give {0, k_none}.
        // check_links and check_delete_rule pass over the k_none.
        for (std::size_t c = 0; c < fk.columns.size(); ++c) {
            const std::string& name = fk.columns[c];
            const auto column = column_of.find(name);
            if (column != column_of.end()) {
                sources.push_back(static_cast<std::uint32_t>(column->second));
                continue;
            }
            sources.push_back(k_none);
            std::string message;
            if (given(r.source_attribute) || r.source_attribute.is_sequence()) {
                message = "the source column " + name + " is not a column of " + info.table_name +
                          did_you_mean(written[c].first);
            } else {
                message = "the relationship gives no source_attribute, so its column is " + name +
                          ", which " + info.table_name +
                          " lacks; name the column that holds the reference";
            }
            out.add(r.source_attribute.is_sequence() ? written[c].second
                                                     : place_of(r.source_attribute, r.mark),
                    rule::missing_source_column, std::move(message));
        }
        // Reports only a derived column; a model that names its primary key as the source itself
        // gets no finding here.
        if (!given(r.source_attribute) && !r.source_attribute.is_sequence() &&
            sources[0] != k_none && model.attributes[sources[0]].primary_key) {
            out.add(place_of(r.mark), rule::source_is_primary_key,
                    "the relationship gives no source_attribute, so its column is " +
                        fk.columns[0] +
                        ", the table's own primary key; name the column that holds the "
                        "reference");
        }
        // Must come after the loop above, as it reads sources in step with fk.columns.
        check_delete_rule(out, r, fk, sources, model);
        if (fk.columns.size() != fk.reference_columns.size()) {
            out.add(place_of(r.target_attribute, r.mark), rule::key_column_count,
                    "the source_attribute names " + std::to_string(fk.columns.size()) +
                        (fk.columns.size() == 1 ? " column" : " columns") +
                        " and the target_attribute " + std::to_string(fk.reference_columns.size()) +
                        "; a foreign key pairs them in order, so name as many on each side");
        }
    }

    // The columns of each unique key, which must be the table's: those of the attributes marked
    // unique come first, in order.
    std::vector<std::size_t> unique_attributes;
    for (std::size_t c = 0; c < model.attributes.size(); ++c) {
        if (model.attributes[c].unique)
            unique_attributes.push_back(c);
    }
    // Sized up front, so that each key has its entry even when its columns turn out to be missing.
    facts.unique_columns.resize(info.unique_keys.size());
    for (std::size_t k = 0; k < info.unique_keys.size(); ++k) {
        const generators::UniqueKeyInfo& key = info.unique_keys[k];
        std::vector<std::uint32_t>& columns = facts.unique_columns[k];
        // With two attributes marked unique and one entry under the model's unique, keys 0 and 1
        // are the attributes' and key 2 takes item 2 - 2 = 0.
        if (k < unique_attributes.size()) {
            const parser::Attribute& a = model.attributes[unique_attributes[k]];
            own.push_back({key.name, Kind::unique_key, place_of(a.name, a.mark)});
            facts.unique_marks.push_back(mark_of(own.back().place));
            columns.push_back(static_cast<std::uint32_t>(unique_attributes[k]));
            continue;
        }
        const yaml::Value* entry = &(*model.unique.items)[k - unique_attributes.size()];
        own.push_back({key.name, Kind::unique_key, place_of(entry->mark)});
        facts.unique_marks.push_back(entry->mark);
        const auto written = written_names(*entry, entry->mark);
        bool complete = true;
        for (std::size_t c = 0; c < key.columns.size(); ++c) {
            const auto column = column_of.find(key.columns[c]);
            if (column == column_of.end()) {
                out.add(written[c].second, rule::missing_key_column,
                        "the unique key's column " + key.columns[c] + " is not a column of " +
                            info.table_name + did_you_mean(written[c].first));
                complete = false;
            } else {
                columns.push_back(static_cast<std::uint32_t>(column->second));
            }
        }
        // Part of a key is not unique by itself. If the key of A and a missing column kept A, a
        // foreign key to A alone would seem to refer to a unique key.
        if (!complete)
            columns.clear();
    }

    // The model's own indexes: their columns, and the dialects that leave them out.
    for (std::size_t i = info.foreign_keys.size(); i < info.indexes.size(); ++i) {
        // The relationships' indexes come first in info.indexes: with 2 foreign keys, index 2 is
        // item 0 of the model's own.
        const std::size_t n = i - info.foreign_keys.size();
        const yaml::Value& entry = (*model.indexes.items)[n];
        const Place place = place_of(entry.mark);
        const generators::IndexInfo& index = info.indexes[i];
        own.push_back({index.name, Kind::index, place, static_cast<std::uint32_t>(i)});
        facts.index_marks.push_back(entry.mark);
        // An entry is either a mapping, which must hold its columns under "columns", or the column
        // names themselves.
        const auto written =
            written_names(entry.is_mapping() ? *entry.find("columns") : entry, entry.mark);
        for (std::size_t c = 0; c < index.columns.size(); ++c) {
            if (!column_of.contains(index.columns[c])) {
                out.add(written[c].second, rule::missing_key_column,
                        "the index's column " + index.columns[c] + " is not a column of " +
                            info.table_name + did_you_mean(written[c].first));
            }
        }
        Gather found;
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            // Only the model's own indexes are reported as left out, since the user wrote them; a
            // relationship's index that a dialect omits gets no finding.
            if (!facts.index_absent.test(i, d))
                continue;
            found.add(dialects[d]->key, rule::index_left_out,
                      dialects[d]->indexes == generators::IndexRule::none
                          ? "the database creates no indexes on the tables the scripts make, so "
                            "the script leaves out the index " +
                                index.name
                          : "the columns of the index " + index.name +
                                " are indexed already, by a key or an earlier index, and the "
                                "database refuses a second index on them, so the script leaves "
                                "it out");
        }
        out.add(place, found);
    }

    const auto left_out = [&](const OwnName& n, std::size_t d) {
        return n.absent != k_none && facts.index_absent.test(n.absent, d);
    };
    for (const OwnName& n : own) {
        Gather found;
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            // A name that the dialect's script does not write cannot break that dialect's rules.
            if (!left_out(n, d))
                check_identifier(*dialects[d], versions[d], n.kind, n.text, found);
        }
        out.add(n.place, found);
    }
    // Unknown types are passed over here because check_values has reported them, and text because
    // the default it would fall to is a text type already.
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

    // Keyed by the position in own and filled over all dialects before anything is reported, so
    // each clashing name gives its findings once, with the dialects joined, in the order of own.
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

// Changes nothing in the shared state: the findings, the counts and the facts all go into the
// Prepared that is returned.
ProjectCheck::Prepared ProjectCheck::prepare(std::string file,
                                             const parser::LogicalModel& model) const {
    Prepared prepared;
    prepared.file = std::move(file);
    Facts& facts = prepared.facts;
    facts.entity = model.entity_name;
    facts.entity_mark = model.entity_mark;
    // The collector refers to members of prepared, so prepared must stay where it is while out is
    // in use, and its file must be set by the first finding, which copies it and is matched
    // against the ignore list by it.
    Collector out{m->keep,      m->settings.ignored, prepared.findings,
                  facts.errors, facts.warnings,      prepared.file};
    check_notes(out, model);
    check_values(out, model, m->settings.types != nullptr);
    m->check_types(out, model);
    // Remembers how many findings come before those of the table, the point that separates the
    // checks of the written model from those of its script.
    prepared.clash_at = prepared.findings.size();
    // Without a dialect no script is written, and no database has names to refuse.
    if (!m->dialects.empty())
        m->check_table_alone(out, model, facts);
    return prepared;
}

}  // namespace morvane::check

/*
 * Finds column types that a database would refuse or warn of, first in the project's type standard
 * and then in the attributes of each model. type_problems judges one physical type and tags each
 * problem with the part it concerns. check_type_standard puts small values in for the placeholders
 * and reports what is wrong with the fixed parts, while check_table_types resolves the type for an
 * attribute and reports what the attribute's own values cause, so the two do not report the same
 * problem twice. check_types compares attributes with the standard's logical types and
 * placeholders. Throughout, statements[d] must belong to dialects[d].
 */
#include <algorithm>
#include <string>
#include <vector>

#include "check/index.hpp"
#include "text/utf8.hpp"

namespace morvane::check {

namespace {

// The part of a physical type that a problem concerns, so that it is reported where that part
// comes from: the attribute's own value, or the type standard.
enum class Part { name, size, scale };

// The rule is held by reference, so it must outlive the problem. The reference also rules out
// assignment: a vector of these can grow, but it cannot be sorted or have elements erased from its
// middle.
struct TypeProblem {
    const Rule& rule;
    std::string message;
    Part part;
};

// "16,777,216".
std::string with_commas(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits still to come, this one included, are a
        // multiple of three. For 16777216 that is at i = 2 (six left) and i = 5 (three left). The
        // test of i keeps 123456 from starting with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Built by appending: g++ 12 warns falsely (-Wrestrict) of " " + std::string.
std::string noted(std::string_view note) {
    std::string out;
    // An empty note adds nothing, not even the space, so the message it is appended to has no
    // trailing blank.
    if (!note.empty()) {
        out += ' ';
        out += note;
    }
    return out;
}

// What the database refuses or warns of in `type`, a physical type of `dialect` at `target`.
std::vector<TypeProblem> type_problems(const Dialect& dialect, generators::Version target,
                                       const std::string& type) {
    std::vector<TypeProblem> out;
    const std::optional<generators::TypeShape> shape = generators::type_shape(dialect, type);
    if (!shape) {
        out.push_back({rule::physical_type,
                       type + " is not a column type: its parentheses do not pair", Part::name});
        return out;
    }
    // The variable does not hide the namespace in rule::physical_type below, because the lookup of
    // a name before :: passes over variables.
    const generators::TypeRule* rule = shape->rule;
    if (rule == nullptr) {
        out.push_back({rule::physical_type_note,
                       shape->name + " is not a type that the check knows, so its sizes are not "
                                     "checked",
                       Part::name});
        return out;
    }
    // Neither this check nor the one of the type's own release returns, so one type can yield a
    // release problem and a size problem together.
    if (shape->identity) {
        // An empty identity_from means that the dialect has no such clause at all. It is tested
        // first because the next branch dereferences the parsed version without a check, so any
        // other text there has to parse.
        if (dialect.identity_from.empty()) {
            out.push_back({rule::physical_type,
                           "the database has no identity clause of the form GENERATED ... AS "
                           "IDENTITY",
                           Part::name});
        } else if (target < *generators::parse_version(dialect.identity_from)) {
            out.push_back({rule::physical_type,
                           "an identity column needs release " +
                               std::string(dialect.identity_from) +
                               " or later, and the scripts are for an older one",
                           Part::name});
        }
    }
    if (!rule->since.empty() && target < *generators::parse_version(rule->since)) {
        out.push_back({rule::physical_type,
                       std::string(rule->name) + " is a type of release " +
                           std::string(rule->since) +
                           " and later, and the scripts are for an older one",
                       Part::name});
    }
    // Returns here so that the size and scale checks below see only forms that the rule takes.
    if (!shape->well_formed) {
        out.push_back({rule::physical_type,
                       type + " is not a form that " + std::string(rule->name) + " takes",
                       Part::name});
        return out;
    }
    using generators::TypeParameters;
    // With no size, with max in its place, or with a rule that leaves parameters unchecked, there
    // is no number to compare. The scale check is skipped then too.
    if (!shape->sized || shape->max || rule->parameters == TypeParameters::unchecked)
        return out;
    const std::string what = rule->parameters == TypeParameters::length            ? "length"
                             : rule->parameters == TypeParameters::precision_scale ? "precision"
                                                                                   : "size";
    // Zero is refused for a length or a precision. Where the parameters are a plain size, zero is
    // let through to the comparisons with the maximum.
    if (shape->size == 0 && rule->parameters != TypeParameters::size) {
        out.push_back(
            {rule::physical_type, type + " takes a " + what + " of at least 1", Part::size});
    } else if (shape->size > rule->max) {
        std::string message = type + " takes a " + what + " of at most " + with_commas(rule->max) +
                              noted(rule->max_note);
        // A database that cuts the size down still takes the type, so this is a note and not a
        // refusal. The note has its own wording, and the message built above is then dropped.
        if (rule->over_max_reduced) {
            out.push_back({rule::physical_type_note,
                           type + ": the database cuts a " + what + " over " +
                               std::to_string(rule->max) + " to " + std::to_string(rule->max),
                           Part::size});
        } else {
            out.push_back({rule::physical_type, std::move(message), Part::size});
        }
    } else if (rule->older_max != 0 && shape->size > rule->older_max) {
        // Reached only when the size is within the current maximum but over an older one. With a
        // maximum of 100 and an older_max of 50, a size of 70 gets this note and 120 gets the
        // refusal above. An older_max of 0 means that there is none.
        out.push_back(
            {rule::physical_type_note, type + ": " + std::string(rule->older_note), Part::size});
    }
    // Separate from the chain above, so a type can have both its size and its scale reported.
    if (rule->parameters == TypeParameters::precision_scale && shape->scale) {
        const std::int64_t scale = *shape->scale;
        // From this release on, the scale may exceed the precision. An empty scale_free_from means
        // that it never may.
        const bool free = !rule->scale_free_from.empty() &&
                          target >= *generators::parse_version(rule->scale_free_from);
        // The fixed range comes first, and the precision matters only for a scale inside it. With
        // a range of 0 to 30, (5,7) fails on the precision unless the scale is free, and (5,31)
        // fails on the range either way. The cast below keeps the comparison signed, so a scale of
        // -2 does not count as over a precision of 5.
        if (scale < rule->min_scale || scale > rule->max_scale) {
            out.push_back({rule::physical_type,
                           type + " takes a scale from " + std::to_string(rule->min_scale) +
                               " to " + std::to_string(rule->max_scale),
                           Part::scale});
        } else if (!free && scale > static_cast<std::int64_t>(shape->size)) {
            out.push_back(
                {rule::physical_type,
                 type + " takes a scale of at most its precision, " + std::to_string(shape->size),
                 Part::scale});
        }
    }
    return out;
}

// The type with each placeholder given the smallest value it takes, to check the rest of it.
std::string with_smallest_values(std::string_view type) {
    // For example, "decimal({precision},{scale})" becomes "decimal(1,0)". The 0 for the scale also
    // keeps it from exceeding the precision of 1.
    std::string out;
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (type[i] != '{') {
            out += type[i];
            continue;
        }
        // Relies on each '{' having a '}' after it.
        const std::size_t close = type.find('}', i);
        out += type.substr(i + 1, close - i - 1) == "scale" ? "0" : "1";
        // Leaves i on the '}', and the loop's own increment steps past it.
        i = close;
    }
    return out;
}

// Compares whole placeholder names, so other text in the type that happens to contain the word
// does not count.
bool reads(const generators::TypeForm& form, std::string_view placeholder) {
    const std::vector<std::string_view> p = generators::placeholders(form.type);
    return std::find(p.begin(), p.end(), placeholder) != p.end();
}

std::string listed(const std::vector<std::string_view>& words) {
    std::string out;
    // Three words give "a, b and c": i = 1 adds a comma and i = 2, the last, adds " and ". One
    // word stands alone, and an empty list gives an empty string.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            out += i + 1 == words.size() ? " and " : ", ";
        out += words[i];
    }
    return out;
}

}  // namespace

void ProjectCheck::State::check_type_standard() {
    // Dereferenced without a test, so this must be called only when the project has a type
    // standard.
    const generators::TypeStandard& standard = *settings.types;
    for (const generators::LogicalType& t : standard.types) {
        // Collects the missing types of all dialects for one logical type, to be reported together
        // at the type's mark after the inner loop.
        Gather at_type;
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            const Dialect& dialect = *dialects[d];
            const generators::Version target = settings.targets.version(dialect);
            // The result is used without a null check: every logical type of the standard must be
            // known to the column types of each dialect.
            const generators::ColumnTypes::Choice* choice = statements[d].types()->choice(t.name);
            if (choice->form == nullptr && choice->otherwise == nullptr) {
                // Tells a dialect that has forms, none of which suits the target release, from one
                // that has no form at all, so that the message can name the release. The
                // comparison is of addresses, so forms and dialects must point to the same Dialect
                // objects.
                const bool later = std::any_of(t.forms.begin(), t.forms.end(), [&](const auto& f) {
                    return f.dialect == &dialect;
                });
                at_type.add(dialect.key, rule::type_missing,
                            "the logical type " + t.name + " has no type for " +
                                std::string(dialect.key) +
                                (later ? " at the release that the scripts are for, " +
                                             std::string(settings.targets.release(dialect)) +
                                             "; give one without a release"
                                       : "; give one"));
                continue;
            }
            // Either of the two may be null, but not both after the test above. Each is gathered
            // separately because each is reported at its own mark.
            for (const generators::TypeForm* f : {choice->form, choice->otherwise}) {
                if (f == nullptr)
                    continue;
                Gather found;
                for (TypeProblem& p :
                     type_problems(dialect, target, with_smallest_values(f->type))) {
                    // The attribute's values are checked with each attribute.
                    const bool from_attribute =
                        (p.part == Part::size && (reads(*f, "length") || reads(*f, "precision"))) ||
                        (p.part == Part::scale && reads(*f, "scale"));
                    if (!from_attribute)
                        found.add(dialect.key, p.rule, std::move(p.message));
                }
                add(types_file, place_of(f->mark), found);
            }
        }
        add(types_file, place_of(t.mark), at_type);
    }
}

void ProjectCheck::State::check_types(Collector& out, const parser::LogicalModel& model) const {
    const bool standard = settings.types != nullptr;
    // Model-wide: the values that a type standard reads, and the logical types it defines.
    std::vector<std::string_view> defined;
    if (standard) {
        for (const generators::LogicalType& t : settings.types->types)
            defined.push_back(t.name);
    }
    for (const parser::Attribute& a : model.attributes) {
        if (!standard)
            break;
        // A type that is not text is refused before its scalar is looked up.
        if (!a.type.is_text() ||
            std::find(defined.begin(), defined.end(), a.type.scalar) == defined.end()) {
            std::string message = "the type ";
            message += a.type.is_text() ? text::quoted(a.type.scalar) + " is not"
                                        : "is " + yaml::describe(a.type) + ", not";
            message += " one of the types of " + settings.types_file + ": " + listed(defined);
            if (a.type.is_text()) {
                const std::string_view close = closest(a.type.scalar, defined);
                if (!close.empty())
                    message += "; did you mean " + text::quoted(close) + "?";
            }
            out.add(place_of(a.type, a.mark), rule::undefined_type, std::move(message));
            // The checks below look the type up by name, so they run only for a type that the
            // standard defines.
            continue;
        }
        const std::pair<std::string_view, const yaml::Value*> sizes[] = {
            {"length", &a.length}, {"precision", &a.precision}, {"scale", &a.scale}};
        bool given = false;
        for (const auto& [key, value] : sizes) {
            // Null means that the attribute does not give this size, which is no problem by
            // itself.
            if (value->is_null())
                continue;
            const std::optional<std::string> n = generators::whole_number(*value);
            // Zero is a valid scale but not a valid length or precision.
            if (!n || (key != "scale" && *n == "0")) {
                std::string message = "'";
                message += key;
                message += "' is " + yaml::describe(*value) + ", not a whole number of at least " +
                           (key == "scale" ? "0" : "1");
                out.add(place_of(value->mark), rule::bad_size, std::move(message));
                continue;
            }
            // Set only after the value has passed, so an attribute whose sizes are all bad is not
            // also told that they fall short.
            given = true;
            // One dialect whose form reads the size is enough. It is reported as ignored only when
            // none does.
            const bool read = std::any_of(statements.begin(), statements.end(), [&](const auto& s) {
                const generators::ColumnTypes::Choice* c = s.types()->choice(a.type.scalar);
                return c != nullptr && c->form != nullptr && reads(*c->form, key);
            });
            // Without statements the search above finds nothing for any size, and without this
            // test each one given would be reported as ignored.
            if (!read && !statements.empty()) {
                out.add(place_of(value->mark), rule::size_ignored,
                        "the type " + a.type.scalar + " of " + settings.types_file + " reads no '" +
                            std::string(key) + "', so the column type does not depend on it");
            }
        }
        // Sizes that fall short of what the type reads leave the column its otherwise type.
        if (given && !statements.empty()) {
            // Asks the first dialect only, so an attribute gets at most one such finding however
            // many dialects there are.
            const std::optional<generators::ColumnTypes::Resolved> r =
                statements.front().types()->resolve(a);
            if (r && r->form->otherwise) {
                out.add(place_of(a.type, a.mark), rule::size_short,
                        "the type " + a.type.scalar + " reads " +
                            listed(generators::placeholders(
                                statements.front().types()->choice(a.type.scalar)->form->type)) +
                            ", which the attribute does not all give, so the column takes the "
                            "otherwise type " +
                            r->type);
            }
        }
    }
}

void ProjectCheck::State::check_table_types(Collector& out,
                                            const parser::LogicalModel& model) const {
    const bool standard = settings.types != nullptr;
    // Returns an empty string when the description fits, is not text, or the dialect has no limit
    // (0). A description of exactly the limit still fits.
    const auto over_comment = [&](const Dialect& d, const yaml::Value& description) {
        if (d.max_comment_bytes == 0 || !description.is_text())
            return std::string();
        // UTF-16 takes two bytes for each code unit, so "abc" counts as 6 bytes there and as 3 in
        // the model's own text.
        const std::size_t bytes = d.comment_in_utf16 ? 2 * text::utf16_length(description.scalar)
                                                     : description.scalar.size();
        if (bytes <= d.max_comment_bytes)
            return std::string();
        return "the description is " + with_commas(bytes) + " bytes long" +
               (d.comment_in_utf16 ? " in UTF-16" : "") + ", over the " +
               with_commas(d.max_comment_bytes) + " that a comment holds (" +
               std::string(d.comment_limit_source) + ")";
    };
    Gather at_entity;
    Gather at_description;
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        const Dialect& dialect = *dialects[d];
        const std::size_t n = model.attributes.size();
        // Where a table may have no columns, n = 0 falls through to the next test, which it cannot
        // meet. A max_columns of 0 means no limit.
        if (n == 0 && !dialect.allows_no_columns) {
            at_entity.add(dialect.key, rule::column_count,
                          "the entity has no attributes, but a table needs at least one column");
        } else if (dialect.max_columns != 0 && n > dialect.max_columns) {
            at_entity.add(dialect.key, rule::column_count,
                          "the entity has " + with_commas(n) + " attributes, but a table takes " +
                              with_commas(dialect.max_columns) + " columns at most");
        }
        if (std::string m = over_comment(dialect, model.description); !m.empty())
            at_description.add(dialect.key, rule::comment_too_long, std::move(m));
    }
    out.add(place_of(model.entity_mark), at_entity);
    out.add(place_of(model.description.mark), at_description);

    for (const parser::Attribute& a : model.attributes) {
        std::vector<std::pair<Place, Gather>> at_values;
        // Finds the gather for a value's place or starts one, so that the findings of several
        // dialects about one value are reported together. The reference it returns can dangle once
        // a later call grows the vector, so use it at once and do not keep it.
        const auto value_gather = [&](const yaml::Value& v) -> Gather& {
            const Place p = place_of(v.mark);
            for (auto& [place, g] : at_values) {
                if (place.line == p.line && place.column == p.column)
                    return g;
            }
            return at_values.emplace_back(p, Gather{}).second;
        };
        for (std::size_t d = 0; d < dialects.size(); ++d) {
            const Dialect& dialect = *dialects[d];
            if (std::string m = over_comment(dialect, a.description); !m.empty())
                value_gather(a.description).add(dialect.key, rule::comment_too_long, std::move(m));
            // Skips only the type check: the descriptions must still be compared with the limits
            // of the remaining dialects.
            if (!standard)
                continue;
            const std::optional<generators::ColumnTypes::Resolved> r =
                statements[d].types()->resolve(a);
            // The fixed parts of the standard's types are checked once, with the standard.
            if (!r || r->form->otherwise)
                continue;
            // Here the type holds the attribute's real values, where check_type_standard used the
            // smallest ones.
            for (TypeProblem& p :
                 type_problems(dialect, settings.targets.version(dialect), r->type)) {
                const yaml::Value* from = nullptr;
                // A problem with Part::name leaves `from` null, as does a size or scale that the
                // form fixes itself.
                if (p.part == Part::size)
                    from = reads(*r->form, "length")      ? &a.length
                           : reads(*r->form, "precision") ? &a.precision
                                                          : nullptr;
                else if (p.part == Part::scale && reads(*r->form, "scale"))
                    from = &a.scale;
                // A scale that the attribute leaves out is 0 by its precision.
                if (from == &a.scale && a.scale.is_null())
                    from = &a.precision;
                // A null `from` means that the problem lies in a fixed part, which is reported
                // with the standard, so it is dropped here.
                if (from != nullptr)
                    value_gather(*from).add(dialect.key, p.rule, std::move(p.message));
            }
        }
        for (auto& [place, g] : at_values)
            out.add(place, g);
    }
}

}  // namespace morvane::check

/*
 * Turns findings into text, puts them in order, and answers which rules exist and whether one is
 * ignored for a file. The list in rules() is the single source for looking a rule up by its id.
 * The functions keep no state between calls, and apart from sort_findings, which reorders the
 * caller's vector, they leave their arguments unchanged.
 */
#include "check/finding.hpp"

#include <fnmatch.h>

#include <algorithm>

namespace morvane::check {

std::string format_finding(const Finding& f) {
    std::string out = f.file;
    if (f.mark.line != 0) {
        out += ':' + std::to_string(f.mark.line) + ':' + std::to_string(f.mark.column);
    }
    out += f.severity == Severity::error ? ": error: " : ": warning: ";
    out += f.message;
    if (!f.dialects.empty())
        out += " [" + f.dialects + "]";
    if (!f.rule.empty()) {
        out += " [";
        out += f.rule;
        out += ']';
    }
    return out;
}

std::span<const Rule* const> rules() {
    // Static storage keeps the returned span valid after the call. A rule left out of this list is
    // not found by find_rule, even if it is declared.
    static constexpr const Rule* k_rules[] = {
        &rule::invalid_model,
        &rule::models_folder,
        &rule::no_models,
        &rule::no_dialect,
        &rule::unknown_config_key,
        &rule::unknown_key,
        &rule::not_boolean,
        &rule::unknown_type,
        &rule::size_ignored,
        &rule::bad_size,
        &rule::size_short,
        &rule::undefined_type,
        &rule::type_missing,
        &rule::physical_type,
        &rule::physical_type_note,
        &rule::column_count,
        &rule::comment_too_long,
        &rule::unknown_relationship_type,
        &rule::unmapped_type,
        &rule::script_name,
        &rule::script_clash,
        &rule::name_refused,
        &rule::reserved_word,
        &rule::name_too_long,
        &rule::name_letters,
        &rule::unfolded_letters,
        &rule::combining_mark,
        &rule::leading_underscore,
        &rule::duplicate_column,
        &rule::duplicate_table,
        &rule::name_clash,
        &rule::missing_source_column,
        &rule::source_is_primary_key,
        &rule::unknown_entity,
        &rule::missing_target_column,
        &rule::target_not_key,
        &rule::entity_case,
        &rule::key_column_count,
        &rule::missing_key_column,
        &rule::index_left_out,
        &rule::unknown_delete_rule,
        &rule::delete_rule_missing,
        &rule::delete_rule_approximated,
        &rule::delete_rule_not_enforced,
        &rule::set_null_required,
        &rule::value_does_not_fit,
        &rule::allowed_values_not_list,
        &rule::identity_refused,
        &rule::identity_twice,
        &rule::key_type_refused,
        &rule::type_mismatch,
        &rule::cascade_paths,
        &rule::foreign_key_cycle,
    };
    return k_rules;
}

// Compares ids exactly and gives a null pointer for an unknown one, which the caller has to test
// for.
const Rule* find_rule(std::string_view id) {
    for (const Rule* r : rules()) {
        if (r->id == id)
            return r;
    }
    return nullptr;
}

// Entries for the same rule add up: when the patterns of one do not match, the search goes on to
// the next.
bool is_ignored(const std::vector<Ignore>& ignored, std::string_view rule, std::string_view file) {
    for (const Ignore& i : ignored) {
        if (i.rule != rule)
            continue;
        // An entry without patterns ignores the rule in every file.
        if (i.files.empty())
            return true;
        // fnmatch needs a terminated string, which a string_view does not promise, hence the copy.
        const std::string name(file);
        for (const std::string& pattern : i.files) {
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME) == 0)
                return true;
        }
    }
    return false;
}

// Zero takes the plural too, as in "0 errors".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string format_summary(std::size_t errors, std::size_t warnings, std::size_t model_files) {
    return counted(errors, "error", "errors") + ", " + counted(warnings, "warning", "warnings") +
           " in " + counted(model_files, "model file", "model files");
}

void sort_findings(std::vector<Finding>& findings) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        if (a.file != b.file)
            return a.file < b.file;
        if (a.mark.line != b.mark.line)
            return a.mark.line < b.mark.line;
        return a.mark.column < b.mark.column;
    });
}

}  // namespace morvane::check

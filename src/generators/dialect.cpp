/*
 * Looks up facts in a dialect's profile and keeps no state between calls. A Version, such as
 * release_version or default_version gives, selects the limit in identifier_limit.
 * identifier_length then measures a name in that limit's unit.
 */
#include "generators/dialect.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace morvane::generators {

bool is_reserved_word(const Dialect& dialect, std::string_view identifier) {
    // The words are upper case; the name is compared as if it were, without making a copy of it,
    // since the check asks this of every name in every dialect.
    const auto less = [](std::string_view a, std::string_view b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                // As unsigned, bytes from 0x80 up sort after ASCII, matching the byte order of
                // reserved_words that the binary search relies on.
                return static_cast<unsigned char>(text::ascii_upper(x)) <
                       static_cast<unsigned char>(text::ascii_upper(y));
            });
    };
    return std::binary_search(dialect.reserved_words.begin(), dialect.reserved_words.end(),
                              identifier, less);
}

std::size_t identifier_length(const IdentifierLimit& limit, std::string_view identifier) {
    // A character beyond U+FFFF counts as 4 bytes, 1 character or 2 UTF-16 units.
    switch (limit.unit) {
        case LengthUnit::bytes:
            return identifier.size();
        case LengthUnit::characters:
            return text::character_count(identifier);
        case LengthUnit::utf16_units:
            return text::utf16_length(identifier);
    }
    return identifier.size();
}

const DeleteRuleForm* delete_rule_form(const Dialect& dialect, DeleteRule rule) {
    // Static, so the returned pointer outlives the call; other results point into the array behind
    // delete_rules.
    static constexpr DeleteRuleForm k_none{DeleteRule::none, ""};
    if (rule == DeleteRule::none)
        return &k_none;
    for (const DeleteRuleForm& f : dialect.delete_rules) {
        if (f.rule == rule)
            return &f;
    }
    return nullptr;
}

std::optional<Version> release_version(const Dialect& dialect, std::string_view name) {
    // Only a name spelled exactly as listed is parsed.
    for (std::string_view r : dialect.releases) {
        if (r == name)
            return parse_version(r);
    }
    return std::nullopt;
}

Version default_version(const Dialect& dialect) {
    return parse_version(dialect.default_release).value_or(Version{});
}

IdentifierLimit identifier_limit(const Dialect& dialect, Version target) {
    // The bound is exclusive: a target equal to it gets the current limit, as does every target
    // when the bound does not parse, since comparing with an empty optional yields false.
    if (dialect.older_limit.length != 0 && target < parse_version(dialect.older_limit_until))
        return dialect.older_limit;
    return dialect.identifier_limit;
}

}  // namespace morvane::generators

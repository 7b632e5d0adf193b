#include "generators/dialect.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace morvane::generators {

bool is_reserved_word(const Dialect& dialect, std::string_view identifier) {
    return std::binary_search(dialect.reserved_words.begin(), dialect.reserved_words.end(),
                              text::ascii_upper(identifier));
}

std::size_t identifier_length(const IdentifierLimit& limit, std::string_view identifier) {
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

std::string_view physical_type(const Dialect& dialect, const yaml::Value& logical_type) {
    if (logical_type.is_text()) {
        for (const TypeName& t : dialect.types) {
            if (t.logical == logical_type.scalar)
                return t.physical;
        }
    }
    return dialect.default_type;
}

const DeleteRuleForm* delete_rule_form(const Dialect& dialect, DeleteRule rule) {
    static constexpr DeleteRuleForm k_none{DeleteRule::none, ""};
    if (rule == DeleteRule::none)
        return &k_none;
    for (const DeleteRuleForm& f : dialect.delete_rules) {
        if (f.rule == rule)
            return &f;
    }
    return nullptr;
}

std::optional<TypeKind> type_kind(const Dialect& dialect, std::string_view physical) {
    for (const TypeName& t : dialect.types) {
        if (t.physical == physical)
            return t.kind;
    }
    return std::nullopt;
}

namespace {

// The place of a kind along each line of widening conversions, or -1 when it is not on it. Text
// ends both lines: every value can be written as text.
int number_rank(TypeKind kind) {
    switch (kind) {
        case TypeKind::boolean:
            return 0;
        case TypeKind::integer:
            return 1;
        case TypeKind::big_integer:
            return 2;
        case TypeKind::number:
            return 3;
        case TypeKind::text:
            return 4;
        default:
            return -1;
    }
}

int time_rank(TypeKind kind) {
    switch (kind) {
        case TypeKind::date:
            return 0;
        case TypeKind::timestamp:
            return 1;
        case TypeKind::text:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

Conversion conversion(const Dialect& dialect, std::string_view from, std::string_view to) {
    const std::optional<TypeKind> a = type_kind(dialect, from), b = type_kind(dialect, to);
    if (!a || !b)
        return from == to ? Conversion::widening : Conversion::narrowing;
    if (*a == *b)
        return Conversion::widening;
    for (const KindPair& p : dialect.missing_conversions) {
        if (p.from == *a && p.to == *b)
            return Conversion::none;
    }
    for (int (*rank)(TypeKind) : {number_rank, time_rank}) {
        if (rank(*a) >= 0 && rank(*b) >= 0)
            return rank(*a) < rank(*b) ? Conversion::widening : Conversion::narrowing;
    }
    return Conversion::none;
}

}  // namespace morvane::generators

#include "generators/dialect.hpp"

#include <algorithm>

#include "generators/base.hpp"

namespace morvane::generators {

std::unique_ptr<BaseGenerator> Dialect::make(text::OrderedMap abbreviations,
                                             yaml::Value naming) const {
    return std::make_unique<BaseGenerator>(*this, std::move(abbreviations), std::move(naming));
}

bool is_reserved_word(const Dialect& dialect, std::string_view identifier) {
    // Every reserved word is ASCII and shorter than this.
    char upper[32];
    if (identifier.size() > sizeof upper)
        return false;
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        const char c = identifier[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return std::binary_search(dialect.reserved_words.begin(), dialect.reserved_words.end(),
                              std::string_view(upper, identifier.size()));
}

std::size_t identifier_length(const Dialect& dialect, std::string_view identifier) {
    if (dialect.identifier_limit.unit == LengthUnit::bytes)
        return identifier.size();
    // Every byte but the continuation bytes of UTF-8 starts a character.
    return static_cast<std::size_t>(std::count_if(identifier.begin(), identifier.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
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

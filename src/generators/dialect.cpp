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

}  // namespace morvane::generators

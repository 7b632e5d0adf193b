#include "generators/identifier.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "text/ascii.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::generators {

namespace {

void append_ascii_upper(std::string& out, std::string_view s) {
    for (char c : s)
        out += text::ascii_upper(c);
}

void append_upper(std::string& out, std::string_view s) {
    if (text::is_ascii(s)) {
        append_ascii_upper(out, s);
    } else {
        out += text::to_upper(s);
    }
}

std::string upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    append_upper(out, s);
    return out;
}

bool is_ascii_id_token(std::string_view token) {
    const std::string lower = text::ascii_lower(token);
    return lower == "id" || lower == "identifier";
}

bool is_id_token(std::string_view token) {
    if (text::is_ascii(token))
        return is_ascii_id_token(token);
    const std::string lower = text::to_lower(token);
    return lower == "id" || lower == "identifier";
}

// Which characters end a token besides the underscore: none when splitting a text as it is, the
// blank and the hyphen too when splitting a name that is yet to be normalised, which gives the
// tokens of its normalised form without making that text.
enum class Separators { underscore, normalising };

template <Separators separators>
bool is_separator(char32_t c) {
    if constexpr (separators == Separators::normalising) {
        return c == U'_' || c == U' ' || c == U'-';
    } else {
        return c == U'_';
    }
}

// Calls `emit` with each token of `s`, a view into `s`. Tokens are contiguous, so a token's last
// character is always the one just before the current position.
template <Separators separators, class Emit>
void for_each_token(std::string_view s, bool ascii, Emit&& emit) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none;
    if (ascii) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (is_separator<separators>(static_cast<unsigned char>(c))) {
                if (start != none)
                    emit(s.substr(start, i - start));
                start = none;
            } else if (start == none) {
                start = i;
            } else if (c >= 'A' && c <= 'Z' && s[i - 1] >= 'a' && s[i - 1] <= 'z') {
                emit(s.substr(start, i - start));
                start = i;
            }
        }
    } else {
        bool last_is_lower = false;
        for (std::size_t pos = 0, next = 0; pos < s.size(); pos = next) {
            const char32_t c = text::next_code_point(s, next);
            if (is_separator<separators>(c)) {
                if (start != none)
                    emit(s.substr(start, pos - start));
                start = none;
            } else if (start == none) {
                start = pos;
            } else if (last_is_lower && text::is_uppercase(c)) {
                emit(s.substr(start, pos - start));
                start = pos;
            }
            last_is_lower = text::is_lowercase(c);
        }
    }
    if (start != none)
        emit(s.substr(start));
}

std::string normalise(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == ' ' || c == '-')
            c = '_';
    }
    return out;
}

// ASCII letters, digits and underscores, not beginning with a digit: what nearly every name is,
// told apart before any decoding.
bool is_plain_identifier(std::string_view identifier) {
    static constexpr auto k_word = [] {
        std::array<bool, 256> word{};
        for (int c = 0; c < 128; ++c) {
            word[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_';
        }
        return word;
    }();
    if (identifier.empty() || (identifier[0] >= '0' && identifier[0] <= '9'))
        return false;
    for (char c : identifier) {
        if (!k_word[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

}  // namespace

Terms::Terms(const text::OrderedMap& abbreviations) {
    std::size_t capacity = 8;
    while (capacity < 2 * abbreviations.size())
        capacity *= 2;
    m_slots.assign(capacity, k_empty);
    m_entries.reserve(abbreviations.size());
    for (const auto& [term, abbreviation] : abbreviations.entries()) {
        std::size_t slot = hash(term) & (capacity - 1);
        while (m_slots[slot] != k_empty)
            slot = (slot + 1) & (capacity - 1);
        m_slots[slot] = static_cast<std::uint32_t>(m_entries.size());
        m_entries.push_back({term, upper(abbreviation)});
        m_lengths |= length_bit(term.size());
        if (term.find('_') != std::string::npos)
            m_underscored_lengths |= length_bit(term.size());
    }
}

std::string unquoted_identifier_problem(std::string_view identifier) {
    if (identifier.empty())
        return "it is empty";
    if (is_plain_identifier(identifier))
        return {};
    // The characters that are not allowed, each once, in the order of their first appearance.
    std::vector<std::string_view> refused;
    char32_t first_character = 0;
    for (std::size_t pos = 0; pos < identifier.size();) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(identifier, pos);
        if (start == 0)
            first_character = c;
        if (c == '_' || text::is_letter(c) || text::is_mark(c) || text::is_decimal_digit(c))
            continue;
        const std::string_view character = identifier.substr(start, pos - start);
        if (std::find(refused.begin(), refused.end(), character) == refused.end())
            refused.push_back(character);
    }
    if (refused.empty()) {
        if (text::is_decimal_digit(first_character))
            return "it begins with a digit";
        if (text::is_mark(first_character))
            return "it begins with a combining mark";
        return {};
    }
    std::string problem;
    for (std::size_t i = 0; i < refused.size(); ++i) {
        if (i > 0)
            problem += i + 1 == refused.size() ? " and " : ", ";
        problem += text::quoted(refused[i]);
    }
    problem += refused.size() == 1 ? " is not allowed" : " are not allowed";
    return problem;
}

std::string build_constraint_name(std::string_view prefix, std::string_view suffix,
                                  std::string_view base_name) {
    std::string name;
    name.reserve(prefix.size() + base_name.size() + suffix.size());
    if (text::is_ascii(prefix) && text::is_ascii(base_name) && text::is_ascii(suffix)) {
        append_ascii_upper(name, prefix);
        append_ascii_upper(name, base_name);
        append_ascii_upper(name, suffix);
        return name;
    }
    name += prefix;
    name += base_name;
    name += suffix;
    return text::to_upper(name);
}

std::string format_identifier(std::string_view value, const Terms& terms) {
    if (const std::string* a = terms.find(value))
        return *a;
    bool ascii = true;
    bool normalising = false;
    for (char c : value) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        normalising = normalising || c == ' ' || c == '-';
    }
    if (normalising && terms.may_hold_underscored(value.size())) {
        if (const std::string* a = terms.find(normalise(value)))
            return *a;
    }

    std::string out;
    out.reserve(value.size() + 4);
    bool any_token = false;
    for_each_token<Separators::normalising>(value, ascii, [&](std::string_view token) {
        if (any_token)
            out += '_';
        any_token = true;
        if (const std::string* a = terms.find(token)) {
            out += *a;
        } else if (ascii) {
            if (is_ascii_id_token(token)) {
                out += "ID";
            } else {
                append_ascii_upper(out, token);
            }
        } else if (is_id_token(token)) {
            out += "ID";
        } else {
            append_upper(out, token);
        }
    });
    // Without tokens the name holds underscores, blanks and hyphens only, and its normalised form
    // is a run of underscores, which upper-casing leaves as it is.
    if (!any_token)
        return normalise(value);
    return out;
}

}  // namespace morvane::generators

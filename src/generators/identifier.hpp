#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/ordered_map.hpp"

namespace morvane::generators {

// The rules that make physical names of logical ones, the same in every dialect.

// Open addressing over a power-of-two table, and a mask of the term lengths that turns away most
// tokens before any hashing: a name is looked up three or more times, and most lookups miss.
// The abbreviations of a standard, upper-cased once, for the many look-ups of each name.
class Terms {
  public:
    explicit Terms(const text::OrderedMap& abbreviations);

    // The upper-cased abbreviation of `term`, or nullptr.
    const std::string* find(std::string_view term) const {
        if ((m_lengths & length_bit(term.size())) == 0)
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash(term) & mask; m_slots[slot] != k_empty;
             slot = (slot + 1) & mask) {
            const Entry& e = m_entries[m_slots[slot]];
            if (e.term == term)
                return &e.abbreviation;
        }
        return nullptr;
    }

    // Whether a term of this length holds an underscore, as the normalised form of a name with a
    // blank or a hyphen does.
    bool may_hold_underscored(std::size_t length) const {
        return (m_underscored_lengths & length_bit(length)) != 0;
    }

  private:
    struct Entry {
        std::string term;
        std::string abbreviation;
    };
    static constexpr std::uint32_t k_empty = UINT32_MAX;

    static std::uint64_t length_bit(std::size_t length) {
        return std::uint64_t{1} << (length < 63 ? length : 63);
    }
    static std::size_t hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    std::vector<std::uint32_t> m_slots;
    std::vector<Entry> m_entries;
    std::uint64_t m_lengths = 0;
    std::uint64_t m_underscored_lengths = 0;
};

// The identifier of a logical name: the whole name when it is a term; else the name with blanks and
// hyphens read as underscores when that is a term; else its words (split at underscores, blanks,
// hyphens and a lower-case letter followed by an upper-case one), each replaced by its
// abbreviation when it is a term, written ID when it is "id" or "identifier" in any case, and
// upper-cased otherwise, joined by underscores. A name of separators only gives underscores.
std::string format_identifier(std::string_view value, const Terms& terms);

// prefix + base_name + suffix, upper-cased.
std::string build_constraint_name(std::string_view prefix, std::string_view suffix,
                                  std::string_view base_name);

// Why `identifier` cannot stand unquoted in a script, such as `"(" and ")" are not allowed`,
// `it begins with a digit` or `it is empty`; empty when it can. An identifier may hold letters of
// any script, combining marks, digits and underscores, and begins with a letter or an underscore.
std::string unquoted_identifier_problem(std::string_view identifier);

}  // namespace morvane::generators

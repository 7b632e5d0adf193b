#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/ordered_map.hpp"

namespace morvane::generators {

// The rules that make physical names of logical ones, the same in every dialect.

// The abbreviations of a standard, upper-cased once, for the many look-ups of each name.
class Terms {
  public:
    explicit Terms(const text::OrderedMap& abbreviations);
    // The upper-cased abbreviation of `term`, or nullptr.
    const std::string* find(std::string_view term) const;

  private:
    static std::uint64_t length_bit(std::size_t length);

    // Looked up by views of the name's words, without making a string of each.
    struct Hash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> m_abbreviations;
    // A bit for each length of term, which turns away most words before any hashing: every name
    // is looked up whole and word by word, and most look-ups miss. Without it a build of 500
    // entities in four dialects runs 3.7% more instructions.
    std::uint64_t m_lengths = 0;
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

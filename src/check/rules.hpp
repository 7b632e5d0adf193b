#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "generators/registry.hpp"

namespace morvane::check {

// The kinds of named object that a script creates.
enum class Kind : std::uint8_t {
    table = 1,
    column = 2,
    primary_key = 4,
    foreign_key = 8,
    index = 16,
};

// A set of kinds whose names must differ from each other, within one schema or within one table.
struct Namespace {
    std::uint8_t kinds = 0;  // Kind bits
    bool per_table = false;
};

enum class Unit { bytes, characters };

// What a project check holds each identifier of one dialect to.
struct Rules {
    std::string_view key{};
    // Every dialect keeps table names apart within a schema and column names within a table; the
    // other kinds differ.
    std::span<const Namespace> namespaces{};
    std::size_t max_length = 0;  // 0: no limit
    Unit unit = Unit::bytes;
    // Longer names are cut to this many bytes, on a character boundary, instead of refused.
    std::size_t cut_bytes = 0;
    // A shorter limit of older releases that many sites still run, for a warning.
    std::size_t old_max_bytes = 0;
    std::string_view old_releases{};  // "Oracle before 12.2"
    bool ascii_only = false;          // letters outside A-Z need quotes
    bool folds_ascii_only = false;    // folds only A-Z to lower case, so other letters stay
    bool starts_with_letter = false;  // an underscore cannot begin a name
    bool enforces_keys = true;        // a foreign key must refer to a primary key
    bool creates_indexes = true;
    std::span<const std::string_view> reserved_words{};  // upper case, sorted
};

// The rules of a dialect of the registry.
const Rules& rules_of(const generators::Dialect& dialect);

// "table", "column", "primary key", "foreign key", "index".
std::string_view kind_name(Kind kind);

}  // namespace morvane::check

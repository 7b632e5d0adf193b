#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/schema.hpp"
#include "generators/dialect.hpp"

namespace morvane::importer {

// The logical type of a column, through the dialect's type map in reverse.
struct LogicalType {
    std::string type;
    std::optional<int> length{};  // a character type's length, which the model carries
    // Whether building the attribute gives the column's type back; when not, the type is the one
    // of the map whose values come closest.
    bool exact = false;
};

// The logical type of `column`, a column of a PostgreSQL table, in the type map of `dialect`
// (PostgreSQL's): its own type for a base type, the base type for a domain, text for an enum or
// an array.
LogicalType logical_type(const generators::Dialect& dialect, const catalog::Column& column);

// The name that pg_type gives a type as the scripts write it ("BIGINT" is int8, "TIMESTAMP" is
// timestamp); the name lower-cased when it has no other.
std::string catalog_type_name(std::string_view physical);

}  // namespace morvane::importer

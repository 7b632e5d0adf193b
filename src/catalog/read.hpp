#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/connection.hpp"
#include "catalog/schema.hpp"

namespace morvane::catalog {

// The catalog of the schema named `schema` (compared exactly, as the catalog keeps it) on
// `connection`: one query for the schema itself, then one for each kind of object (relations,
// columns, comments, constraints, indexes, types, functions, triggers), however many tables it
// holds, shared among k_schema_connections connections in one snapshot (see
// Connection::query_together). Objects that belong to an extension are left out. Throws Error
// when there is no such schema.
Schema read_schema(Connection& connection, std::string_view schema);

inline constexpr unsigned k_schema_connections = 4;
// The round trips that read_schema takes: the schema, the snapshot's transaction begun on each
// connection and ended on the first, and the eight kinds.
inline constexpr std::size_t k_schema_round_trips = 1 + k_schema_connections + 1 + 8;

// The elements of a one-dimensional array in PostgreSQL's text form, "{a,\"b c\",NULL}"; NULL
// gives an empty element. Throws Error when the text is not such an array.
std::vector<std::string> parse_text_array(std::string_view text);

// The length, precision and scale that a type modifier gives a column of the built-in type
// `type_name` (pg_type.typname); `column` keeps what it had for the others.
void read_type_modifier(std::string_view type_name, int modifier, Column& column);

}  // namespace morvane::catalog

#pragma once

#include <string>
#include <string_view>

#include "catalog/schema.hpp"
#include "generators/statements.hpp"
#include "parser/model.hpp"

namespace morvane::importer {

// The logical type of a column and the sizes that give its type back.
struct LogicalType {
    parser::Attribute attribute;  // its type, length, precision and scale only
    // Whether building the attribute gives the column's type back; when not, the type is the one
    // whose values come closest.
    bool exact = false;
};

// The logical type of `column`, a column of a PostgreSQL table, through the column types of
// `statements` (PostgreSQL's, with a type standard or its type map) in reverse: the first logical
// type, in the order of the standard or the map, that with the column's length, precision or
// scale gives its type back, with only the sizes that it reads. A domain's base type is taken
// for it (not exactly); an enum or an array, and a type that no logical type gives back, take the
// first logical type of the same kind of values, text when there is none.
LogicalType logical_type(const generators::Statements& statements, const catalog::Column& column);

// The name that pg_type gives a type as the scripts write it ("BIGINT" is int8, "TIMESTAMP WITH
// TIME ZONE" is timestamptz); the name lower-cased when it has no other.
std::string catalog_type_name(std::string_view physical);

}  // namespace morvane::importer

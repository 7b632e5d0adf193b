#pragma once

#include <span>
#include <string_view>

#include "parser/model.hpp"

namespace morvane::parser {

// Reads the text of one model file, `text`, the whole file already decoded from UTF-8. An empty
// or false document (none at all, null, false, zero, empty text, an empty list or mapping) reads
// as an empty mapping.
// Every value is kept as the YAML reading gives it, except the truth values of an attribute
// (`required`, `primary_key`, `unique`, `identity`), which follow yaml::is_truthy.
//
// Throws Error with exactly "Model must include a non-empty 'entity' field", "Each attribute
// must be a mapping" or "Each relationship must be a mapping", checked in that order; with the
// YAML loader's message; or with a message of its own for a document that is not a mapping and
// for `attributes` or `relationships` holding a value that is no list (a non-zero number, true, a
// date). Each error has the line and column of the value at fault: the entity, or the mapping
// that lacks it; the first entry that is not a mapping, or the value in place of the list. An
// empty document has none.
//
// Keys that no section reads and truth values that are not booleans are listed in `notes`.
LogicalModel parse_text(std::string_view text);

// The keys that the reader reads in each section, in the order of the model file format.
std::span<const std::string_view> known_keys(Section section);

// The relationship types, which a relationship's `type` names in any case; the first is the type
// of a relationship that gives none.
std::span<const std::string_view> relationship_types();

}  // namespace morvane::parser

#pragma once

#include <string_view>

#include "yaml/value.hpp"

namespace morvane::yaml {

// Reads `text` (already decoded from UTF-8) as at most one YAML 1.1 document of plain data:
// implicit types of plain scalars, standard tags, anchors and aliases, merge keys, a repeated key
// keeping its first place and its last value. A text without a document gives null.
// Merged entries take the place of their merge key; keys written in the mapping win over them.
// An alias shares the collection it names, so the result is never larger than the text implies.
// Throws Error with the problem as its message and the line and column where it lies on a syntax
// error, a second document, a character outside the printable set, a collection used as a key, a
// tag that names no standard type, a value that its tag does not allow, an alias of no anchor or
// of a collection that holds it, nesting deeper than 1000 levels (aliases included), or values
// that load to more than 16 MiB: their text and 8 bytes a node, every use of an alias counted in
// full and each merged entry at the size of its copy.
Value load(std::string_view text);

}  // namespace morvane::yaml

#pragma once

#include <string_view>

#include "yaml/value.hpp"

namespace morvane::yaml {

// Reads `text` (already decoded from UTF-8) as at most one YAML 1.1 document of plain data:
// implicit types of plain scalars, standard tags, anchors and aliases, merge keys, a repeated key
// keeping its first place and its last value. A text without a document gives null.
// Throws Error with "line L, column C: <problem>" on a syntax error, a second document, a
// character outside the printable set, a collection used as a key, a tag that names no standard
// type, or nesting too deep to load safely.
Value load(std::string_view text);

}  // namespace morvane::yaml

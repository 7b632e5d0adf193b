#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "generators/base.hpp"
#include "generators/dialect.hpp"

namespace morvane::generators {

// Every dialect, in its order: oracle, snowflake, postgres, sqlserver. This is the one list of the
// dialects; the default selection and every message that names them take it from here.
std::span<const Dialect> dialects();
// nullptr when `key` (compared exactly) is not a dialect key.
const Dialect* find_dialect(std::string_view key);
// The dialect keys in their order, between them `separator`, before the last one `last_separator`:
// "oracle, snowflake, postgres and sqlserver" for (", ", " and ").
std::string dialect_keys(std::string_view separator = ", ", std::string_view last_separator = ", ");

// The script file name of an entity, relative to its dialect folder: the entity name lower-cased
// with the full Unicode mapping, then ".sql"; a slash inside leads into a subfolder. nullopt when
// the name would lead out of the dialect folder (a leading slash, a ".." part, a NUL).
std::optional<std::string> script_file_name(std::string_view entity_name);

}  // namespace morvane::generators

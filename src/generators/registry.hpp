#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "generators/base.hpp"

namespace morvane::generators {

using Factory = std::unique_ptr<BaseGenerator> (*)(text::OrderedMap abbreviations,
                                                   yaml::Value naming);

struct Dialect {
    std::string_view key;  // "oracle", ...: the output folder and the heading of its pages
    Factory make;
};

// The four dialects in their order: oracle, snowflake, postgres, sqlserver.
const std::array<Dialect, 4>& dialects();
// nullptr when `key` (compared exactly) is not a dialect key.
const Dialect* find_dialect(std::string_view key);

// The script file name of an entity, relative to its dialect folder: the entity name lower-cased
// with the full Unicode mapping, then ".sql"; a slash inside leads into a subfolder. nullopt when
// the name would lead out of the dialect folder (a leading slash, a ".." part, a NUL).
std::optional<std::string> script_file_name(std::string_view entity_name);

}  // namespace morvane::generators

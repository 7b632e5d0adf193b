#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generators/dialect.hpp"
#include "yaml/value.hpp"

namespace morvane::generators {

// Every dialect, in its order: oracle, snowflake, postgres, sqlserver. This is the one list of the
// dialects; the default selection and every message that names them take it from here.
std::span<const Dialect> dialects();
// The logical types: those that some dialect's type map lists, in the order of the maps.
const std::vector<std::string_view>& logical_types();
// nullptr when `key` (compared exactly) is not a dialect key.
const Dialect* find_dialect(std::string_view key);
// The dialect keys in their order, between them `separator`, before the last one `last_separator`:
// "oracle, snowflake, postgres and sqlserver" for (", ", " and ").
std::string dialect_keys(std::string_view separator = ", ", std::string_view last_separator = ", ");

// The release that the scripts of each dialect are for: the one that the project names, else the
// dialect's default_release.
class Targets {
  public:
    Targets();
    // `release` must be one of the dialect's releases.
    void set(const Dialect& dialect, std::string_view release);
    std::string_view release(const Dialect& dialect) const;
    Version version(const Dialect& dialect) const;

  private:
    std::vector<std::string_view> m_releases;  // by the dialect's place in dialects()
};

// What a `dialects` selection of the project settings names.
struct DialectSelection {
    // The dialect of each entry, in selection order and with its repeats.
    std::vector<const Dialect*> chosen;
    // The entries that are not dialect keys (compared exactly), in order with their repeats.
    std::vector<std::string> unknown;
    // What is not a list of texts, the selection itself or its first entry that is not text;
    // nullptr when there is none. When one is set, `chosen` and `unknown` are empty.
    const yaml::Value* not_a_list = nullptr;
    const yaml::Value* not_a_key = nullptr;
};
DialectSelection select_dialects(const yaml::Value& selection);

// The script file name of an entity, relative to its dialect folder: the entity name lower-cased
// with the full Unicode mapping, then ".sql"; a slash inside leads into a subfolder. A name that
// would lead out of the dialect folder is refused.
struct ScriptFileName {
    std::string name;     // empty when refused
    std::string refused;  // why not, e.g. "it begins with a slash"; empty when the name is fine
};
ScriptFileName script_file_name(std::string_view entity_name);

}  // namespace morvane::generators

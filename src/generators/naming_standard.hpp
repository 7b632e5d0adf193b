#pragma once

#include <span>
#include <string>
#include <string_view>

#include "yaml/value.hpp"

namespace morvane::generators {

// What the naming standard puts before and after a table name to name one kind of constraint or
// index; held as written, upper-cased only in the names.
struct Affixes {
    std::string prefix;
    std::string suffix;

    bool operator==(const Affixes&) const = default;
};

// The naming standard of a project, read once from its file.
struct NamingStandard {
    Affixes primary_key{"PK_", ""};
    Affixes foreign_key{"FK_", ""};
    Affixes index{"IX_", ""};
    Affixes unique_key{"UQ_", ""};
    Affixes check{"CK_", ""};
    Affixes default_value{"DF_", ""};  // SQL Server's default constraints, under `default`

    bool operator==(const NamingStandard&) const = default;
};

// The sections of the naming standard's file, in the order of NamingStandard, and the keys that
// each section reads.
std::span<const std::string_view> naming_sections();
std::span<const std::string_view> affix_keys();

// The standard that `naming`, the value under the `naming` key of its file, sets. It is normally a
// mapping; anything else, or a missing, empty or non-text entry, keeps the default.
NamingStandard read_naming_standard(const yaml::Value& naming);

// The text under `section` and `key` of such a value, or `default_value` when it is missing,
// empty or not text.
std::string naming_value(const yaml::Value& naming, std::string_view section, std::string_view key,
                         std::string_view default_value);

}  // namespace morvane::generators

/*
 * Reads the prefixes and suffixes for constraint and index names from a parsed YAML value.
 * read_naming_standard asks for each section's two affixes through naming_value, which falls back
 * to the defaults of NamingStandard one entry at a time.
 */
#include "generators/naming_standard.hpp"

namespace morvane::generators {

namespace {

// read_naming_standard picks sections by position, so a change of order here must be made there
// too.
constexpr std::string_view k_sections[] = {"primary_key", "foreign_key", "index",
                                           "unique_key",  "check",       "default"};
constexpr std::string_view k_affix_keys[] = {"prefix", "suffix"};

Affixes read_affixes(const yaml::Value& naming, std::string_view section,
                     const Affixes& default_value) {
    return {naming_value(naming, section, k_affix_keys[0], default_value.prefix),
            naming_value(naming, section, k_affix_keys[1], default_value.suffix)};
}

}  // namespace

std::span<const std::string_view> naming_sections() {
    return k_sections;
}

std::span<const std::string_view> affix_keys() {
    return k_affix_keys;
}

NamingStandard read_naming_standard(const yaml::Value& naming) {
    const NamingStandard defaults;
    return {read_affixes(naming, k_sections[0], defaults.primary_key),
            read_affixes(naming, k_sections[1], defaults.foreign_key),
            read_affixes(naming, k_sections[2], defaults.index),
            read_affixes(naming, k_sections[3], defaults.unique_key),
            read_affixes(naming, k_sections[4], defaults.check),
            read_affixes(naming, k_sections[5], defaults.default_value)};
}

std::string naming_value(const yaml::Value& naming, std::string_view section, std::string_view key,
                         std::string_view default_value) {
    if (const yaml::Value* s = naming.find(section)) {
        // An empty text counts as missing, so `prefix: ""` under primary_key still gives "PK_"; a
        // default prefix can be replaced but not blanked.
        if (const yaml::Value* v = s->find(key);
            v != nullptr && v->is_text() && !v->scalar.empty()) {
            return v->scalar;
        }
    }
    return std::string(default_value);
}

}  // namespace morvane::generators

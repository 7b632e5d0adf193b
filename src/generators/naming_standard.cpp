#include "generators/naming_standard.hpp"

namespace morvane::generators {

namespace {

Affixes read_affixes(const yaml::Value& naming, std::string_view section,
                     const Affixes& default_value) {
    return {naming_value(naming, section, "prefix", default_value.prefix),
            naming_value(naming, section, "suffix", default_value.suffix)};
}

}  // namespace

NamingStandard read_naming_standard(const yaml::Value& naming) {
    const NamingStandard defaults;
    return {read_affixes(naming, "primary_key", defaults.primary_key),
            read_affixes(naming, "foreign_key", defaults.foreign_key),
            read_affixes(naming, "index", defaults.index),
            read_affixes(naming, "unique_key", defaults.unique_key),
            read_affixes(naming, "check", defaults.check),
            read_affixes(naming, "default", defaults.default_value)};
}

std::string naming_value(const yaml::Value& naming, std::string_view section, std::string_view key,
                         std::string_view default_value) {
    if (const yaml::Value* s = naming.find(section)) {
        if (const yaml::Value* v = s->find(key);
            v != nullptr && v->is_text() && !v->scalar.empty()) {
            return v->scalar;
        }
    }
    return std::string(default_value);
}

}  // namespace morvane::generators

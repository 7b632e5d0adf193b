#include "generators/registry.hpp"

#include <array>

#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"
#include "text/unicode.hpp"

namespace morvane::generators {

std::span<const Dialect> dialects() {
    static const std::array<Dialect, 4> table{k_oracle, k_snowflake, k_postgres, k_sqlserver};
    return table;
}

const Dialect* find_dialect(std::string_view key) {
    for (const Dialect& d : dialects()) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
}

std::string dialect_keys(std::string_view separator, std::string_view last_separator) {
    const std::span<const Dialect> all = dialects();
    std::string keys;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0)
            keys += i + 1 == all.size() ? last_separator : separator;
        keys += all[i].key;
    }
    return keys;
}

std::optional<std::string> script_file_name(std::string_view entity_name) {
    std::string name = text::to_lower(entity_name);
    if (name.starts_with('/') || name.find('\0') != std::string::npos)
        return std::nullopt;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (std::string_view(name).substr(start, end - start) == "..")
            return std::nullopt;
        start = end + 1;
    }
    name += ".sql";
    return name;
}

}  // namespace morvane::generators

#include "generators/registry.hpp"

#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"
#include "text/unicode.hpp"

namespace morvane::generators {

namespace {

template <class Generator>
std::unique_ptr<BaseGenerator> make(text::OrderedMap abbreviations, yaml::Value naming) {
    return std::make_unique<Generator>(std::move(abbreviations), std::move(naming));
}

}  // namespace

const std::array<Dialect, 4>& dialects() {
    static const std::array<Dialect, 4> table{{
        {"oracle", &make<OracleGenerator>},
        {"snowflake", &make<SnowflakeGenerator>},
        {"postgres", &make<PostgresGenerator>},
        {"sqlserver", &make<SqlServerGenerator>},
    }};
    return table;
}

const Dialect* find_dialect(std::string_view key) {
    for (const Dialect& d : dialects()) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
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

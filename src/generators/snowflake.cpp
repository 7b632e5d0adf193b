#include "generators/snowflake.hpp"

namespace morvane::generators {

std::string SnowflakeGenerator::map_type(const yaml::Value& logical_type) const {
    if (logical_type.is_text()) {
        const std::string& t = logical_type.scalar;
        if (t == "identifier")
            return "NUMBER";
        if (t == "text")
            return "VARCHAR(255)";
        if (t == "boolean")
            return "BOOLEAN";
        if (t == "integer")
            return "INTEGER";
        if (t == "date")
            return "DATE";
        if (t == "datetime")
            return "TIMESTAMP_NTZ";
    }
    return "VARCHAR(255)";
}

}  // namespace morvane::generators

#include "generators/postgres.hpp"

namespace morvane::generators {

std::string PostgresGenerator::map_type(const yaml::Value& logical_type) const {
    if (logical_type.is_text()) {
        const std::string& t = logical_type.scalar;
        if (t == "identifier")
            return "BIGINT";
        if (t == "text")
            return "TEXT";
        if (t == "boolean")
            return "BOOLEAN";
        if (t == "integer")
            return "INTEGER";
        if (t == "date")
            return "DATE";
        if (t == "datetime")
            return "TIMESTAMP";
    }
    return "TEXT";
}

}  // namespace morvane::generators

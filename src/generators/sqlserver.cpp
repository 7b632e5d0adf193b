#include "generators/sqlserver.hpp"

namespace morvane::generators {

std::string SqlServerGenerator::map_type(const yaml::Value& logical_type) const {
    if (logical_type.is_text()) {
        const std::string& t = logical_type.scalar;
        if (t == "identifier")
            return "BIGINT";
        if (t == "text")
            return "VARCHAR(255)";
        if (t == "boolean")
            return "BIT";
        if (t == "integer")
            return "INT";
        if (t == "date")
            return "DATE";
        if (t == "datetime")
            return "DATETIME2";
    }
    return "VARCHAR(255)";
}

}  // namespace morvane::generators

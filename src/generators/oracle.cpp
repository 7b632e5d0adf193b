#include "generators/oracle.hpp"

namespace morvane::generators {

std::string OracleGenerator::map_type(const yaml::Value& logical_type) const {
    // date and datetime have no entry here and become text columns like any unknown type.
    if (logical_type.is_text()) {
        const std::string& t = logical_type.scalar;
        if (t == "identifier")
            return "NUMBER";
        if (t == "text")
            return "VARCHAR2(255)";
        if (t == "boolean")
            return "NUMBER(1)";
        if (t == "integer")
            return "NUMBER";
    }
    return "VARCHAR2(255)";
}

}  // namespace morvane::generators

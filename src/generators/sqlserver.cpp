#include "generators/sqlserver.hpp"

namespace morvane::generators {

std::string SqlServerGenerator::map_type(const yaml::Value&) const { return "TODO"; }

}  // namespace morvane::generators

#include "generators/oracle.hpp"

namespace morvane::generators {

std::string OracleGenerator::map_type(const yaml::Value&) const { return "TODO"; }

}  // namespace morvane::generators

#include "generators/snowflake.hpp"

namespace morvane::generators {

std::string SnowflakeGenerator::map_type(const yaml::Value&) const { return "TODO"; }

}  // namespace morvane::generators

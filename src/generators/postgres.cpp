#include "generators/postgres.hpp"

namespace morvane::generators {

std::string PostgresGenerator::map_type(const yaml::Value&) const { return "TODO"; }

}  // namespace morvane::generators

#include "yaml/loader.hpp"

#include "error.hpp"

namespace morvane::yaml {

Value load(std::string_view) { throw Error("yaml::load is not implemented yet"); }

}  // namespace morvane::yaml

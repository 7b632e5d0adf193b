#include "generators/registry.hpp"

#include "error.hpp"

namespace morvane::generators {

const std::array<Dialect, 4>& dialects() { throw Error("dialects is not implemented yet"); }
const Dialect* find_dialect(std::string_view) { throw Error("find_dialect is not implemented yet"); }
std::optional<std::string> script_file_name(std::string_view) {
    throw Error("script_file_name is not implemented yet");
}

}  // namespace morvane::generators

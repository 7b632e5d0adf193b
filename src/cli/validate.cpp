#include "cli/validate.hpp"

#include "error.hpp"

namespace morvane::cli {

void run_validate(const std::filesystem::path&) {
    throw Error("The validate command is not available yet.");
}

}  // namespace morvane::cli

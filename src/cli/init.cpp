#include "cli/init.hpp"

#include "error.hpp"

namespace morvane::cli {

void run_init(const std::filesystem::path&) {
    throw Error("The init command is not available yet.");
}

}  // namespace morvane::cli

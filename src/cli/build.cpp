#include "cli/build.hpp"

#include "error.hpp"

namespace morvane::cli {

void run_build(const std::filesystem::path&) {
    throw Error("The build command is not available yet.");
}

}  // namespace morvane::cli

#include "cli/docs.hpp"

#include "error.hpp"

namespace morvane::cli {

void run_docs(const std::filesystem::path&) {
    throw Error("The docs command is not available yet.");
}

}  // namespace morvane::cli

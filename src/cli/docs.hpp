#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane docs PATH`: prints its closing line on success; throws UsageError or Error.
void run_docs(const std::filesystem::path& path);

}  // namespace morvane::cli

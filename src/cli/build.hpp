#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane build PATH`: prints its closing line on success; throws UsageError or Error.
void run_build(const std::filesystem::path& path);

}  // namespace morvane::cli

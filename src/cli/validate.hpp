#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane validate PATH`: prints its closing line on success; throws UsageError or Error.
void run_validate(const std::filesystem::path& path);

}  // namespace morvane::cli

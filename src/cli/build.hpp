#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane build PATH`: prints its closing line on success; throws UsageError or Error.
// The models are read, parsed and turned into scripts on `jobs` threads; what is written and
// printed is the same whatever their number.
void run_build(const std::filesystem::path& path, unsigned jobs);

}  // namespace morvane::cli

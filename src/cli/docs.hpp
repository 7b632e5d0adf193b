#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane docs PATH`: prints its closing line on success; throws UsageError or Error.
// The models are read and parsed on `jobs` threads; the page is the same whatever their number.
void run_docs(const std::filesystem::path& path, unsigned jobs);

}  // namespace morvane::cli

#pragma once

#include <filesystem>

#include "cli/check.hpp"

namespace morvane::cli {

// The body of `morvane build PATH`: prints its closing line on success; throws UsageError or Error.
// The models are read, parsed and turned into scripts on `jobs` threads; what is written and
// printed is the same whatever their number. With Strict::yes it writes nothing when the check
// finds any error or warning: it prints the findings on standard error and throws Error with the
// summary.
void run_build(const std::filesystem::path& path, unsigned jobs, Strict strict = Strict::no);

}  // namespace morvane::cli

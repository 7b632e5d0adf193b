#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane diff OLD PATH`: for every dialect that PATH's morvane.yml selects, writes
// target/migrations/<dialect>.sql into PATH, the script that turns a schema made by OLD's install
// script into the one that PATH's makes. Prints a warning per destructive change on standard
// error, then its closing line with the counts of tables added, dropped and changed. Throws
// UsageError when either folder is not a project and Error naming the revision's file when a
// model fails to load; then nothing is written. The models are read and the tables made on `jobs`
// threads; the scripts are the same whatever their number.
void run_diff(const std::filesystem::path& deployed, const std::filesystem::path& path,
              unsigned jobs);

}  // namespace morvane::cli

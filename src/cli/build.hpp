#pragma once

#include <filesystem>
#include <vector>

#include "generators/registry.hpp"
#include "yaml/value.hpp"

namespace morvane::cli {

// The body of `morvane build PATH`: prints its closing line on success; throws UsageError or Error.
// The models are read, parsed and turned into scripts on `jobs` threads; what is written and
// printed is the same whatever their number.
void run_build(const std::filesystem::path& path, unsigned jobs);

// The dialect of each entry of a selection, in selection order and with its repeats. Throws Error
// naming `config_file` when the selection is not a list of texts, and UsageError "Unknown
// dialect(s): <entries>" listing every entry that is not a dialect key, in order, repeats kept.
std::vector<const generators::Dialect*> select_dialects(const yaml::Value& selection,
                                                        const std::filesystem::path& config_file);

}  // namespace morvane::cli

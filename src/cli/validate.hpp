#pragma once

#include <filesystem>

namespace morvane::cli {

// The body of `morvane validate PATH`: reads the model file and prints "Validated model: <entity
// name>" and "Attributes: <count>". Any failure on the way, printing included, throws UsageError
// "Please specify the path, for example: morvane validate models/customer.yaml", followed by a
// second line "Cause: <the failure>" in format_error's form, the path as given with the line and
// column of the reader's failures.
void run_validate(const std::filesystem::path& path);

}  // namespace morvane::cli

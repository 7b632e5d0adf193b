#pragma once

#include <filesystem>

namespace morvane::cli {

// The project template shipped with the program: "morvane/templates/project" under the data
// folder (fs::data_dir()). Whether it exists is not tested here.
std::filesystem::path get_template_dir();

// The body of `morvane init PATH`: copies the template into the existing folder PATH, asking
// first when it is not empty, and prints its closing line on success; throws UsageError or Error.
void run_init(const std::filesystem::path& path);

}  // namespace morvane::cli

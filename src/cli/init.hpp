#pragma once

#include <filesystem>

namespace morvane::cli {

// The project template shipped with the program: "morvane/templates/project" under the data
// folder (fs::data_dir()). Whether it exists is not tested here.
std::filesystem::path get_template_dir();

// Whether init asks before copying into a folder that is not empty, or goes on as if the answer
// were yes (--yes, for scripts that have no one to answer).
enum class Question { ask, answered_yes };

// The body of `morvane init PATH`: copies the template into the existing folder PATH, asking
// first when it is not empty unless `question` is answered already, and prints its closing line
// on success; throws UsageError or Error.
void run_init(const std::filesystem::path& path, Question question);

}  // namespace morvane::cli

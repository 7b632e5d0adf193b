#pragma once

#include <filesystem>

namespace morvane::cli {

// The project template shipped with the program: "morvane/templates/project" under the data
// folder (fs::data_dir()). Whether it exists is not tested here.
std::filesystem::path get_template_dir();

// Whether init asks before copying into a folder that is not empty, or goes on as if the answer
// were yes (--yes, for scripts that have no one to answer).
enum class Question { ask, answered_yes };

// What init and import do with the folder they write a project into. The folder `path_argument`,
// resolved; throws UsageError "Project path does not exist: <path>" when there is none.
std::filesystem::path existing_project_folder(const std::filesystem::path& path_argument);
// Asks whether to go on when the folder `path` holds anything, unless `question` is answered
// already; throws Aborted on any answer but yes, and Error when the folder cannot be listed.
void confirm_unless_empty(const std::filesystem::path& path, Question question);
// Makes the folder target/ in `path` unless it exists.
void make_target_folder(const std::filesystem::path& path);

// The body of `morvane init PATH`: copies the template into the existing folder PATH, asking
// first when it is not empty unless `question` is answered already, and prints its closing line
// on success; throws UsageError or Error.
void run_init(const std::filesystem::path& path, Question question);

}  // namespace morvane::cli

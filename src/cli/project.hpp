#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "generators/registry.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::cli {

struct ProjectSettings {
    std::filesystem::path path;  // the project folder, absolute and resolved
    std::filesystem::path models_dir;
    yaml::Mark models_dir_mark;  // where morvane.yml gives models_dir; line 0 for the default
    std::filesystem::path standards_dir;
    yaml::Value selected_dialects;  // normally a sequence of texts, in the order written
    text::OrderedMap abbreviations;
    yaml::Value naming;         // handed on unchanged; an empty mapping when missing
    text::OrderedMap glossary;  // empty unless asked for
};

enum class Glossary { no, yes };

// The project config file of a project folder: `morvane.yml` directly in it.
std::filesystem::path config_file(const std::filesystem::path& project);

// Loads the project at `path_argument`; with Glossary::yes the glossary too. Throws UsageError
// "Project path does not exist: <path>" / "Missing project config: <file>" with resolved paths, or
// Error naming the config or standards file that cannot be used: unreadable, malformed, a root
// that is not a mapping, a folder setting that is not text, or a term, abbreviation or
// description that is not text. Nothing is written.
ProjectSettings load_project_settings(const std::filesystem::path& path_argument,
                                      Glossary glossary);

// The dialects that the settings select, in selection order and with its repeats. Throws Error
// naming the config file when the selection is not a list of texts, and UsageError "Unknown
// dialect(s): <entries>" listing every entry that is not a dialect key, in order, repeats kept.
std::vector<const generators::Dialect*> selected_dialects(const ProjectSettings& settings);

// Whether an entry name matches the model file pattern "*.y*ml", on the whole name and
// case-sensitively: it ends in "ml" and holds ".y" somewhere before that.
bool is_model_file_name(std::string_view name);

// The entries of `models_dir` whose whole name matches "*.y*ml", in code-point order; empty when
// the folder is missing, not a folder or cannot be listed.
std::vector<std::string> list_model_files(const std::filesystem::path& models_dir);

// Why the models folder cannot be listed ("does not exist", "is not a folder", "cannot be read:
// Permission denied"); empty when it can.
std::string models_dir_problem(const std::filesystem::path& models_dir);

// The model files of the project, as list_model_files gives them. Throws Error naming the folder
// and the models_dir entry of the config file when the folder cannot be listed.
std::vector<std::string> list_project_model_files(const ProjectSettings& settings);

}  // namespace morvane::cli

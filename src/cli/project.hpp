#pragma once

#include <filesystem>
#include <vector>

#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::cli {

struct ProjectSettings {
    std::filesystem::path path;  // the project folder, absolute and resolved
    std::filesystem::path models_dir;
    std::filesystem::path standards_dir;
    yaml::Value selected_dialects;  // normally a sequence of texts, in the order written
    text::OrderedMap abbreviations;
    yaml::Value naming;  // handed on unchanged; an empty mapping when missing
    text::OrderedMap glossary;  // empty unless asked for
};

enum class Glossary { no, yes };

// Throws UsageError "Project path does not exist: <path>" / "Missing project config: <file>", or
// Error naming the config or standards file that cannot be used.
ProjectSettings load_project_settings(const std::filesystem::path& path_argument,
                                      Glossary glossary);

// The entries of `models_dir` whose whole name matches "*.y*ml", in code-point order; empty when
// the folder is missing, not a folder or cannot be listed.
std::vector<std::filesystem::path> list_model_files(const std::filesystem::path& models_dir);

}  // namespace morvane::cli

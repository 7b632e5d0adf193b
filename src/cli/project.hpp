#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/rules.hpp"
#include "fs/stamp.hpp"
#include "generators/naming_standard.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "generators/type_standard.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::cli {

// The project a command works on, read and resolved once when the command starts and handed on
// whole: nothing after the loading reads the config or standards files, or looks up a dialect.
struct ProjectSettings {
    std::filesystem::path path;  // the project folder, absolute and resolved
    std::filesystem::path models_dir;
    yaml::Mark models_dir_mark;  // where morvane.yml gives models_dir; line 0 for the default
    std::filesystem::path standards_dir;
    std::string title;  // the documentation page's title; empty when morvane.yml gives none
    // The selected dialects, profiles of the registry, in selection order and with its repeats.
    std::vector<const generators::Dialect*> dialects;
    yaml::Mark dialects_mark;  // where morvane.yml gives the selection; line 0 for the default
    // The release of each dialect that the scripts are for, as `versions` names it.
    generators::Targets targets;
    text::OrderedMap abbreviations;
    generators::NamingStandard naming;
    // The type standard, standards/types.yml; nullptr when the project has none, and then the
    // column types are those of each dialect's type map, as they have always been.
    std::shared_ptr<const generators::TypeStandard> types;
    text::OrderedMap glossary;  // empty unless asked for
    // The model files, as list_model_files gives them; empty when the folder cannot be listed,
    // and then `models_dir_problem` says why (see models_dir_problem()).
    std::vector<std::string> model_files;
    std::string models_dir_problem;
    std::vector<check::Ignore> ignored;     // the rules that `ignore` lists
    std::vector<yaml::Value> unknown_keys;  // the keys of morvane.yml that are not read
    // The files that the loading read or looked for, each with its stamp from just before: the
    // config file, each standards file (absent ones too) and the models folder, whose stamp
    // changes when a model file is added, removed or renamed. A build keeps them in its record.
    struct ReadFile {
        std::string path;
        fs::FileStamp stamp;
    };
    std::vector<ReadFile> read_files;
};

enum class Glossary { no, yes };

// The keys that the loading reads from morvane.yml, in the order of the template's file.
std::span<const std::string_view> config_keys();

// A file of the standards folder and the one key that the loading reads from it.
struct StandardsFile {
    std::string_view name;   // the file name, such as "abbreviations.yml"
    std::string_view key;    // its top-level key, such as "abbreviations"
    std::string_view value;  // what each term maps to, for messages; empty when a term maps to none
};
// Every standards file, in the order the loading reads them: abbreviations, glossary, naming,
// types.
std::span<const StandardsFile> standards_files();

// The project config file of a project folder: `morvane.yml` directly in it.
std::filesystem::path config_file(const std::filesystem::path& project);

// Loads the project at `path_argument`; with Glossary::yes the glossary too. Throws UsageError
// "Project path does not exist: <path>" / "Missing project config: <file>" with resolved paths, or
// Error naming the config or standards file that cannot be used: unreadable, malformed, a root
// that is not a mapping, a folder setting or title that is not text, a `versions` entry that is
// not a release of its dialect, or a term, abbreviation or description that is not text, or a
// type standard that read_type_standard refuses. Then the dialect selection: Error naming the
// config file when it is not a list of texts, and UsageError "Unknown dialect(s): <entries>; the
// dialects are <keys>" listing every entry that is not a dialect key, in order with its repeats,
// each with the key it was likely meant to be ("postgresql (did you mean postgres?)"). The steps
// are taken in that order: the config file, the abbreviations, the glossary, the naming standard,
// the selection.
// `ignore` is a list whose items are a rule id, or a mapping {rule: ID, files: [PATTERN, ...]};
// Error names the item that is not, or that names no rule or one that build stops on.
// Nothing is written.
//
// `known`, when given, is asked for the model files with the models folder and its stamp, taken
// before its entries would be listed: what it gives is taken as the listing, which is then not
// made (a build whose record proves the folder unchanged since knows them); nothing means list.
using KnownModelFiles = std::function<std::optional<std::vector<std::string>>(
    const std::filesystem::path& models_dir, const fs::FileStamp& stamp)>;
ProjectSettings load_project_settings(const std::filesystem::path& path_argument, Glossary glossary,
                                      const KnownModelFiles& known = {});

// A revision that diff compares: loaded as by load_project_settings without the glossary, but for
// `dialects`, those of the other revision; its own selection is not read.
ProjectSettings load_revision(const std::filesystem::path& path_argument,
                              std::vector<const generators::Dialect*> dialects);

// The statements of `dialect` with the project's column types.
generators::Statements statements(const ProjectSettings& settings,
                                  const generators::Dialect& dialect);

// Whether an entry name matches the model file pattern "*.y*ml", on the whole name and
// case-sensitively: it ends in "ml" and holds ".y" somewhere before that.
bool is_model_file_name(std::string_view name);

// The entries of `models_dir` whose whole name matches "*.y*ml", in code-point order; empty when
// the folder is missing, not a folder or cannot be listed.
std::vector<std::string> list_model_files(const std::filesystem::path& models_dir);

// Why the models folder cannot be listed ("does not exist", "is not a folder", "cannot be read:
// Permission denied"); empty when it can.
std::string models_dir_problem(const std::filesystem::path& models_dir);

// The model files of the project. Throws Error naming the folder and the models_dir entry of the
// config file when the folder cannot be listed.
const std::vector<std::string>& require_model_files(const ProjectSettings& settings);

}  // namespace morvane::cli

#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/finding.hpp"
#include "check/project_check.hpp"
#include "cli/project.hpp"
#include "error.hpp"
#include "generators/registry.hpp"
#include "parser/model.hpp"

namespace morvane::cli {

// How `check` writes its findings: in the compilers' form, as a JSON array, as a SARIF log or as
// CI workflow commands.
enum class Format { text, json, sarif, github };

// Whether warnings fail the command as errors do.
enum class Strict { no, yes };

struct CheckOptions {
    unsigned jobs = 1;
    Format format = Format::text;
    Strict strict = Strict::no;
};

// The body of `morvane check PATH`: prints every finding of the project in the chosen format on
// standard output; in text and github form the summary line follows there, in JSON and SARIF it
// goes to standard error so that standard output holds one document. Throws Error with the
// summary as its message when any finding is an error, or a warning with Strict::yes, and
// UsageError or Error where loading the settings fails as for build.
// The reading and parsing of the models runs on `jobs` threads; the output is the same whatever
// their number.
void run_check(const std::filesystem::path& path, const CheckOptions& options);

// What reading and checking every model file of a project found.
struct ProjectScan {
    std::vector<check::Finding> findings;  // sorted; with Keep::refusals only those
    std::size_t model_files = 0;
    std::size_t errors = 0;  // of all findings, kept or not
    std::size_t warnings = 0;
    // The findings for which build writes nothing, each as build fails on it: a model file that
    // cannot be loaded with the loader's error as it is.
    std::vector<Error> refusals;
};

// Called on a worker thread with each model that was read, by its position in the files.
using ModelHook = std::function<void(std::size_t position, const parser::LogicalModel& model)>;

// Called on a worker thread with what the check made of each model that was read.
using FactsHook =
    std::function<void(std::size_t position, const check::ProjectCheck::Facts& facts)>;

// Called on a worker thread for each model: the facts that an earlier check made of it, for a
// model that need not be read again, or nothing.
using KeptFacts = std::function<std::optional<check::ProjectCheck::Facts>(std::size_t position)>;

// Reads each model file of the loaded project and checks them against each other for its
// dialects. A file that cannot be read or parsed is a finding like the others, and so is a models
// folder that cannot be listed. The files are read and parsed on `jobs` threads, and `hook` and
// `facts_hook`, when given, see each model there; the check takes them in file order, so the
// scan is the same whatever the number of threads. A model for which `kept` gives facts is not
// read: the check takes it by them, as add_facts does, and neither hook sees it.
ProjectScan scan_project(const ProjectSettings& settings, check::ProjectCheck::Keep keep,
                         unsigned jobs = 1, const ModelHook& hook = {},
                         const FactsHook& facts_hook = {}, const KeptFacts& kept = {});

// Reads the model files at `positions` of the loaded project and checks each on its own, on
// `jobs` threads, `hook` seeing each model there: what the check across models takes of each, in
// the order of `positions`, or nothing when one cannot be read or has a finding for which build
// writes nothing.
std::optional<std::vector<check::ProjectCheck::Facts>> check_alone(
    const ProjectSettings& settings, const std::vector<std::size_t>& positions, unsigned jobs,
    const ModelHook& hook);

// Throws Error with the last of the scan's refusals, when it holds any, after printing the
// others in the form of failures on standard error: main prints the last like any other.
void throw_refusals(const ProjectScan& scan);

// `path` as findings name it: relative to the project folder when it lies inside it.
std::string project_relative(const std::filesystem::path& path, const ProjectSettings& settings);

}  // namespace morvane::cli

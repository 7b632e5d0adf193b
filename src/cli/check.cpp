#include "cli/check.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <optional>
#include <thread>
#include <unordered_map>

#include "check/report.hpp"
#include "cli/app.hpp"
#include "cli/version.hpp"
#include "error.hpp"
#include "fs/files.hpp"
#include "parallel/ordered.hpp"
#include "parser/model_parser.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

std::string project_relative(const stdfs::path& path, const ProjectSettings& settings) {
    const stdfs::path relative = path.lexically_relative(settings.path);
    // The comparison is lexical and follows no links. An empty result means that no relative form
    // exists, and a leading ".." that the path lies outside the project; both keep the path as
    // given.
    if (relative.empty() || *relative.begin() == "..")
        return path.string();
    return relative.string();
}

namespace {

// What the check takes of the loaded project, with places as findings name them.
check::Settings check_settings(const ProjectSettings& settings) {
    return {
        .dialects = settings.dialects,
        .targets = settings.targets,
        .abbreviations = settings.abbreviations,
        .naming = settings.naming,
        .types = settings.types,
        .types_file = settings.types ? project_relative(settings.types->file, settings) : "",
        .config_file = project_relative(config_file(settings.path), settings),
        .dialects_mark = settings.dialects_mark,
        .models_dir = project_relative(settings.models_dir, settings),
        .models_dir_mark = settings.models_dir_mark,
        .models_dir_problem = settings.models_dir_problem,
        .ignored = settings.ignored,
        .unknown_config_keys = settings.unknown_keys,
        .config_keys = {config_keys().begin(), config_keys().end()},
    };
}

// "1.2.0" of "morvane 1.2.0".
std::string_view version_number() {
    return k_version_line.substr(k_version_line.find(' ') + 1);
}

}  // namespace

ProjectScan scan_project(const ProjectSettings& settings, check::ProjectCheck::Keep keep,
                         unsigned jobs, const ModelHook& hook, const FactsHook& facts_hook,
                         const KeptFacts& kept) {
    check::ProjectCheck project(check_settings(settings), keep);
    const std::vector<std::string>& files = settings.model_files;
    // A model file as read on a worker thread: what the check made of it, or why it could not be
    // loaded. The model itself is left there, once the hooks have seen it.
    struct Loaded {
        std::optional<Error> failure;  // about the file as build names it
        check::ProjectCheck::Prepared prepared;
        std::optional<check::ProjectCheck::Facts> kept;  // what `kept` gave in place of reading
    };
    const auto load = [&](std::size_t i, Loaded& loaded) {
        const std::string& file = files[i];
        if (kept) {
            if (std::optional<check::ProjectCheck::Facts> facts = kept(i)) {
                loaded.kept = std::move(facts);
                return;
            }
        }
        std::optional<parser::LogicalModel> model;
        try {
            const std::string text = fs::read_text(file);
            model = in_file(file, [&] { return parser::parse_text(text); });
            loaded.prepared = in_file(
                file, [&] { return project.prepare(project_relative(file, settings), *model); });
        } catch (const Error& e) {
            loaded.failure = e;
            return;
        }
        if (hook)
            hook(i, *model);
        if (facts_hook)
            facts_hook(i, loaded.prepared.facts);
    };
    std::unordered_map<std::string, Error> failures;
    const auto add = [&](std::size_t i, Loaded& loaded) {
        if (loaded.kept) {
            project.add_facts(project_relative(files[i], settings), std::move(*loaded.kept));
            return;
        }
        if (!loaded.failure) {
            project.add_model(std::move(loaded.prepared));
            return;
        }
        std::string shown = project_relative(files[i], settings);
        project.add_failure(shown, *loaded.failure);
        failures.emplace(std::move(shown), std::move(*loaded.failure));
    };
    if (jobs <= 1) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            Loaded loaded;
            load(i, loaded);
            add(i, loaded);
        }
    } else {
        // A block of models at a time is read on the threads, then added in order on one thread
        // of its own while the threads read the next block: handing each model over on its own
        // costs a wake-up and a sleep per model, and the adding, which only one thread may do,
        // would leave the others idle. What waits is two blocks of findings and facts, never
        // their models. Where a build gives kept facts, taking them is little work and the
        // adding frees much of what the threads allocated, which contends with their allocating:
        // a block is added on this thread, between the blocks.
        const bool overlap = !kept;
        const std::size_t block_size = std::max<std::size_t>(512, std::size_t{jobs} * 64);
        std::vector<Loaded> reading;
        std::vector<Loaded> adding;
        std::thread adder;
        std::exception_ptr add_error;
        const auto join_adder = [&] {
            if (adder.joinable())
                adder.join();
        };
        try {
            for (std::size_t start = 0; start < files.size(); start += block_size) {
                reading.assign(std::min(block_size, files.size() - start), Loaded{});
                parallel::for_each(reading.size(), jobs,
                                   [&](std::size_t j) { load(start + j, reading[j]); });
                join_adder();
                if (add_error)
                    std::rethrow_exception(add_error);
                std::swap(reading, adding);
                const auto add_block = [&, start] {
                    try {
                        for (std::size_t j = 0; j < adding.size(); ++j)
                            add(start + j, adding[j]);
                    } catch (...) {
                        add_error = std::current_exception();
                    }
                };
                if (overlap) {
                    adder = std::thread(add_block);
                } else {
                    add_block();
                    if (add_error)
                        std::rethrow_exception(add_error);
                }
            }
        } catch (...) {
            join_adder();
            throw;
        }
        join_adder();
        if (add_error)
            std::rethrow_exception(add_error);
    }

    check::ProjectCheck::Result result = project.finish();
    ProjectScan scan{std::move(result.findings), files.size(), result.errors, result.warnings, {}};
    for (const check::Finding& f : scan.findings) {
        if (!f.stops_build)
            continue;
        const auto failure = failures.find(f.file);
        scan.refusals.push_back(
            failure != failures.end()
                ? failure->second
                : Error(f.message, (settings.path / f.file).string(), f.mark.line, f.mark.column));
    }
    return scan;
}

std::optional<std::vector<check::ProjectCheck::Facts>> check_alone(
    const ProjectSettings& settings, const std::vector<std::size_t>& positions, unsigned jobs,
    const ModelHook& hook) {
    const check::ProjectCheck project(check_settings(settings),
                                      check::ProjectCheck::Keep::refusals);
    std::vector<check::ProjectCheck::Facts> facts(positions.size());
    std::atomic<bool> whole{true};
    parallel::for_each(positions.size(), jobs, [&](std::size_t k) {
        const std::string& file = settings.model_files[positions[k]];
        try {
            const std::string text = fs::read_text(file);
            const parser::LogicalModel model = parser::parse_text(text);
            check::ProjectCheck::Prepared prepared =
                project.prepare(project_relative(file, settings), model);
            if (!prepared.findings.empty())
                whole = false;
            if (hook)
                hook(positions[k], model);
            facts[k] = std::move(prepared.facts);
        } catch (const Error&) {
            whole = false;
        }
    });
    if (!whole)
        return std::nullopt;
    return facts;
}

void throw_refusals(const ProjectScan& scan) {
    if (scan.refusals.empty())
        return;
    for (std::size_t i = 0; i + 1 < scan.refusals.size(); ++i)
        print_error(scan.refusals[i]);
    throw scan.refusals.back();
}

void run_check(const stdfs::path& path, const CheckOptions& options) {
    const ProjectSettings settings = load_project_settings(path, Glossary::no);
    const ProjectScan scan = scan_project(settings, check::ProjectCheck::Keep::all, options.jobs);

    // File names and names from the models are shown, never sent to the terminal as they are;
    // JSON escapes them itself.
    bool summary_on_stdout = true;
    switch (options.format) {
        case Format::text:
            for (const check::Finding& f : scan.findings)
                std::cout << text::escape_controls(check::format_finding(f), text::Lines::one)
                          << '\n';
            break;
        case Format::github:
            for (const check::Finding& f : scan.findings)
                std::cout << text::escape_controls(check::format_github(f), text::Lines::one)
                          << '\n';
            break;
        case Format::json:
            std::cout << check::format_json(scan.findings);
            summary_on_stdout = false;
            break;
        case Format::sarif:
            std::cout << check::format_sarif(scan.findings, version_number());
            summary_on_stdout = false;
            break;
    }
    const std::string summary = check::format_summary(scan.errors, scan.warnings, scan.model_files);
    if (scan.errors != 0 || (options.strict == Strict::yes && scan.warnings != 0)) {
        std::cout << std::flush;
        throw Error(summary);
    }
    (summary_on_stdout ? std::cout : std::cerr) << summary << '\n';
    std::cout << std::flush;
    if (!std::cout)
        throw Error("Cannot write to standard output.");
}

}  // namespace morvane::cli

#include "cli/build.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/check.hpp"
#include "cli/project.hpp"
#include "error.hpp"
#include "fs/files.hpp"
#include "parser/model_parser.hpp"
#include "schema/generated.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"
#include "text/terminal.hpp"
#include "text/unicode.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

// One entry of the selection, worked out once: the generator and the folder of its scripts.
struct Target {
    const generators::BaseGenerator* generator;
    stdfs::path folder;
};

// Writes target/<dialect>.sql once for each dialect of `targets`. Only the tables' nodes are kept
// from the scan of the models: each install script reads the model files again, in creation
// order, and holds one model and its own text at a time, so memory grows with one script, not
// with the project times the dialects.
void write_install_scripts(const ProjectSettings& settings, const std::vector<Target>& targets,
                           const std::vector<schema::TableNode>& tables,
                           const std::vector<std::string>& files) {
    if (tables.empty())
        return;
    const schema::CreationOrder order = schema::creation_order(tables);
    const auto load = [&](std::size_t position) {
        const std::string text = fs::read_text(files[position]);
        try {
            return parser::parse_text(text);
        } catch (const Error& e) {
            throw Error(files[position] + ": " + e.what());
        }
    };
    const std::string project = settings.path.filename().string();
    std::vector<std::string_view> written;
    for (const Target& target : targets) {
        const generators::Dialect& dialect = target.generator->dialect();
        if (std::find(written.begin(), written.end(), dialect.key) != written.end())
            continue;
        written.push_back(dialect.key);
        schema::GeneratorStatements source(*target.generator, tables, files, load);
        const std::vector<std::string> script =
            schema::install_script(project, dialect.key, order, source);
        const std::vector<std::string_view> parts(script.begin(), script.end());
        fs::write_text(settings.path / "target" / (std::string(dialect.key) + ".sql"), parts);
    }
}

}  // namespace

void run_build(const stdfs::path& path) {
    const stdfs::file_time_type started = stdfs::file_time_type::clock::now();
    const ProjectSettings settings = load_project_settings(path, Glossary::no);

    const auto& all = generators::dialects();
    std::vector<std::unique_ptr<generators::BaseGenerator>> made;
    made.reserve(all.size());
    for (const generators::Dialect& d : all) {
        made.push_back(d.make(settings.abbreviations, settings.naming));
    }

    const std::vector<const generators::Dialect*> selected = selected_dialects(settings);
    std::vector<Target> targets;
    for (const generators::Dialect* d : selected) {
        std::size_t i = 0;
        while (all[i].key != d->key)
            ++i;
        targets.push_back({made[i].get(), settings.path / "target" / std::string(d->key)});
    }

    // Every model is read and checked before anything is written, so that a project with a model
    // that cannot be built keeps the scripts of its last good build.
    const std::vector<std::string> files = list_project_model_files(settings);
    const ProjectScan scan =
        scan_project(settings, selected, files, check::ProjectCheck::Keep::refusals);
    throw_refusals(scan);
    const std::size_t errors = scan.errors;
    const std::size_t warnings = scan.warnings;
    if (errors != 0) {
        std::cerr << "warning: " << check::counted(errors, "error", "errors") << " and "
                  << check::counted(warnings, "warning", "warnings")
                  << " that the databases would reject; run \"morvane check\" to list them\n";
    } else if (warnings != 0) {
        std::cerr << "warning: " << check::counted(warnings, "warning", "warnings")
                  << " about the model; run \"morvane check\" to list them\n";
    }

    std::vector<schema::TableNode> tables;
    for (const std::string& file : files) {
        // Read errors name the file already; the reader's and the generators' do not. A file
        // that changed since it was checked can still fail here.
        const std::string text = fs::read_text(file);
        try {
            const parser::LogicalModel model = parser::parse_text(text);
            const std::string name = generators::script_file_name(model.entity_name).name;
            if (name.empty())
                throw Error("the entity name cannot name a script file; run \"morvane check\"");
            for (const Target& target : targets) {
                target.generator->generate(model, target.folder / name);
            }
            // Table names are the same in every dialect.
            if (!targets.empty())
                tables.push_back(schema::table_node(targets.front().generator->get_table(model)));
        } catch (const Error& e) {
            throw Error(file + ": " + e.what());
        }
    }
    write_install_scripts(settings, targets, tables, files);
    // What a killed earlier run left half-written; this run's own files are all in place by now.
    for (const Target& target : targets)
        fs::remove_stale_temporaries(target.folder, started, fs::Subfolders::yes);
    // The install scripts' temporary files lie in target/ itself.
    if (!tables.empty())
        fs::remove_stale_temporaries(settings.path / "target", started, fs::Subfolders::no);
    std::cout << "Build complete for "
              << text::escape_controls(settings.path.string(), text::Lines::one) << '\n';
}

}  // namespace morvane::cli

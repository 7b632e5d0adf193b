#include "cli/build.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/check.hpp"
#include "cli/project.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/files.hpp"
#include "generators/naming.hpp"
#include "generators/statements.hpp"
#include "parallel/ordered.hpp"
#include "parser/model_parser.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"
#include "schema/table.hpp"
#include "text/terminal.hpp"
#include "text/unicode.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

// One entry of the selection, worked out once: its dialect and the folder of its scripts.
struct Target {
    std::size_t dialect;  // its place among the selected dialects, each counted once
    stdfs::path folder;
};

// What an install script keeps on disk until its tables are all in: its two deferred sections
// grow with the model, and the four dialects' together would pass the memory that a build may
// take.
class SpooledSection final : public schema::Deferred {
  public:
    explicit SpooledSection(const stdfs::path& folder) : m_spool(folder, 1 << 20) {}
    void append(std::string_view text) override { m_spool.append(text); }
    void drain(const schema::Sink& out) override { m_spool.drain(out); }

  private:
    fs::Spool m_spool;
};

// target/<dialect>.sql of one dialect, written as the tables come.
struct Install {
    fs::AtomicFile file;
    SpooledSection comments;
    SpooledSection indexes;
    std::optional<schema::InstallScript> script;

    Install(const generators::Dialect& dialect, const stdfs::path& target)
        : file(target / (std::string(dialect.key) + ".sql"), fs::AtomicFile::Compare::yes),
          comments(target),
          indexes(target) {}
};

// What the workers make of one model, in creation order: the text of each target's script and
// the pieces of each install script.
struct BuiltModel {
    // A script made ready to be put in place. The temporary files are written on the workers and
    // only renamed in order, which takes the writing off the main thread. Neither file nor text
    // for a script whose file holds it already.
    struct Script {
        std::optional<fs::AtomicFile> file;
        std::optional<std::string> text;  // while its folder is missing, which the order makes
        std::optional<Error> error;  // why it could not be made ready; the later ones are not made
    };
    std::string name;  // the script file name
    std::vector<Script> scripts;
    std::vector<schema::TablePieces> pieces;
};

// What the scan finds out about each model for the install scripts' creation order, or the
// error that build would fail on for it.
struct Planned {
    std::optional<schema::TableNode> node;
    std::optional<Error> error;
};

// What check refuses as well, which it words for the user.
Error unnamed_script(const parser::LogicalModel& model) {
    return Error("the entity name cannot name a script file; run \"morvane check\"", {},
                 model.entity_mark.line, model.entity_mark.column);
}

// Writes the per-entity scripts of every model and the install scripts, one for each of
// `dialects` (the selected ones, each once), with the models read, parsed and turned into text on
// `jobs` threads, in creation order, and written in that order here. A script whose text is on
// disk already is left untouched.
void write_scripts(const ProjectSettings& settings, const generators::Naming& naming,
                   const std::vector<generators::Statements>& dialects,
                   const std::vector<Target>& targets, const std::vector<std::string>& files,
                   const std::vector<schema::TableNode>& tables, unsigned jobs) {
    const schema::CreationOrder order = schema::creation_order(tables);
    const stdfs::path target = settings.path / "target";
    const std::string project = settings.path.filename().string();
    std::vector<std::unique_ptr<Install>> installs;
    for (const generators::Statements& d : dialects) {
        installs.push_back(std::make_unique<Install>(d.dialect(), target));
        Install& install = *installs.back();
        install.script.emplace(
            project, d.dialect().key, order, d.comment_preamble(),
            [&file = install.file](std::string_view text) { file.append(text); }, install.comments,
            install.indexes);
    }

    const auto build = [&](std::size_t k) {
        const std::size_t position = order.tables[k];
        const std::string& file = files[position];
        // A file that changed since it was checked can still fail here.
        const std::string text = fs::read_text(file);
        return in_file(file, [&] {
            const parser::LogicalModel model = parser::parse_text(text);
            std::string name = generators::script_file_name(model.entity_name).name;
            if (name.empty())
                throw unnamed_script(model);
            const generators::TableNames names = naming.names(model);
            std::vector<generators::TableInfo> made;  // the table in each dialect
            made.reserve(dialects.size());
            for (const generators::Statements& d : dialects)
                made.push_back(d.table(model, names));
            BuiltModel built{std::move(name), {}, {}};
            for (const Target& t : targets) {
                BuiltModel::Script& script = built.scripts.emplace_back();
                std::string text = dialects[t.dialect].script(made[t.dialect]);
                const stdfs::path path = t.folder / built.name;
                try {
                    if (fs::holds_text(path, text))
                        continue;
                    // Workers make no folder, so that only what the order reaches appears.
                    if (!fs::exists(path.parent_path()))
                        script.text = std::move(text);
                    else
                        script.file.emplace(path, text);
                } catch (const Error& e) {
                    script.error = e;
                    break;
                }
            }
            for (std::size_t d = 0; d < dialects.size(); ++d)
                built.pieces.push_back(schema::table_pieces(dialects[d], made[d], tables[position],
                                                            order.keys[position]));
            return built;
        });
    };
    parallel::for_each_ordered(
        order.tables.size(), jobs, build, [&](std::size_t k, BuiltModel built) {
            const std::size_t position = order.tables[k];
            in_file(files[position], [&] {
                for (std::size_t t = 0; t < built.scripts.size(); ++t) {
                    BuiltModel::Script& script = built.scripts[t];
                    if (script.error)
                        throw *script.error;
                    if (script.file)
                        script.file->commit();
                    else if (script.text)
                        fs::write_text(targets[t].folder / built.name, *script.text);
                }
            });
            const std::vector<schema::KeyPlace>& keys = order.keys[position];
            for (std::size_t i = 0; i < installs.size(); ++i)
                installs[i]->script->add(keys, std::move(built.pieces[i]));
        });
    for (const std::unique_ptr<Install>& install : installs) {
        install->script->finish();
        install->file.commit();
    }
}

}  // namespace

void run_build(const stdfs::path& path, unsigned jobs, Strict strict) {
    const ProjectSettings settings = load_project_settings(path, Glossary::no);

    const generators::Naming naming(settings.abbreviations, settings.naming);
    // One install script per dialect, however often the selection names it.
    std::vector<generators::Statements> dialects;
    std::vector<Target> targets;
    for (const generators::Dialect* d : settings.dialects) {
        std::size_t i = 0;
        while (i < dialects.size() && &dialects[i].dialect() != d)
            ++i;
        if (i == dialects.size())
            dialects.push_back(statements(settings, *d));
        targets.push_back({i, settings.path / "target" / std::string(d->key)});
    }

    // Every model is read and checked before anything is written, so that a project with a model
    // that cannot be built keeps the scripts of its last good build. The same reading gives each
    // table's place in the install scripts, and the first failure that writing would meet, in
    // file order.
    const std::vector<std::string>& files = require_model_files(settings);
    std::vector<Planned> plan(files.size());
    const auto plan_model = [&](std::size_t position, const parser::LogicalModel& model) {
        Planned& planned = plan[position];
        try {
            in_file(files[position], [&] {
                if (generators::script_file_name(model.entity_name).name.empty())
                    throw unnamed_script(model);
                if (!dialects.empty()) {
                    const generators::TableNames names = naming.names(model);
                    planned.node = schema::table_node(names.table_name, names.foreign_keys);
                }
            });
        } catch (const Error& e) {
            planned.error = e;
        }
    };
    const ProjectScan scan =
        scan_project(settings,
                     strict == Strict::yes ? check::ProjectCheck::Keep::all
                                           : check::ProjectCheck::Keep::refusals,
                     jobs, plan_model);
    if (strict == Strict::yes && (scan.errors != 0 || scan.warnings != 0)) {
        for (const check::Finding& f : scan.findings)
            std::cerr << text::escape_controls(check::format_finding(f), text::Lines::one) << '\n';
        throw Error(check::format_summary(scan.errors, scan.warnings, scan.model_files) +
                    "; with --strict, build writes nothing");
    }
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
    for (const Planned& planned : plan) {
        if (planned.error)
            throw *planned.error;
    }

    if (!targets.empty() && !files.empty()) {
        std::vector<schema::TableNode> tables;
        tables.reserve(plan.size());
        for (Planned& planned : plan)
            tables.push_back(std::move(*planned.node));
        plan = {};
        write_scripts(settings, naming, dialects, targets, files, tables, jobs);
    }
    // What a killed earlier run left half-written; this run's own files are all in place by now.
    for (const Target& target : targets)
        fs::remove_stale_temporaries(target.folder, fs::Subfolders::yes);
    // The install scripts' temporary files lie in target/ itself.
    if (!targets.empty() && !files.empty())
        fs::remove_stale_temporaries(settings.path / "target", fs::Subfolders::no);
    std::cout << "Build complete for "
              << text::escape_controls(settings.path.string(), text::Lines::one) << '\n';
}

}  // namespace morvane::cli

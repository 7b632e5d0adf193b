#include "cli/build.hpp"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cli/app.hpp"
#include "cli/check.hpp"
#include "cli/project.hpp"
#include "cli/record.hpp"
#include "cli/spooled.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/files.hpp"
#include "fs/stamp.hpp"
#include "generators/naming.hpp"
#include "generators/statements.hpp"
#include "parallel/ordered.hpp"
#include "parser/model_parser.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"
#include "schema/table.hpp"
#include "text/hash.hpp"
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
    std::vector<std::uint64_t> hashes;  // of its script in each dialect
    std::vector<schema::TablePieces> pieces;
};

// What the last build's record says of the scripts, looked up by file name.
class Earlier {
  public:
    Earlier(const BuildRecord* record, const std::vector<generators::Statements>& dialects)
        : m_record(record) {
        if (record == nullptr)
            return;
        for (std::size_t m = 0; m < record->models.size(); ++m)
            m_models.try_emplace(record->models[m].script, m);
        for (const generators::Statements& d : dialects) {
            const auto found =
                std::find(record->dialects.begin(), record->dialects.end(), d.dialect().key);
            m_dialects.push_back(found == record->dialects.end()
                                     ? k_none
                                     : static_cast<std::size_t>(found - record->dialects.begin()));
        }
    }

    // Whether the script `name` of the `dialect`-th dialect at `path` holds the text whose hash
    // is `hash`, as far as the record proves it without reading the file.
    bool holds(const std::string& name, std::size_t dialect, const stdfs::path& path,
               std::uint64_t hash) const {
        if (m_record == nullptr || m_dialects[dialect] == k_none)
            return false;
        const auto found = m_models.find(name);
        if (found == m_models.end())
            return false;
        const BuildRecord::Output& o = m_record->models[found->second].scripts[m_dialects[dialect]];
        return o.hash == hash && o.stamp.kind == fs::FileStamp::Kind::present &&
               unchanged(*m_record, o.stamp, fs::stamp(path));
    }

  private:
    static constexpr std::size_t k_none = SIZE_MAX;
    const BuildRecord* m_record;
    std::unordered_map<std::string_view, std::size_t> m_models;
    std::vector<std::size_t> m_dialects;  // by dialect built, its place in the record
};

// What write_scripts made of each model, by its place in the model files.
struct Written {
    std::string script;                 // the file name of its scripts
    std::vector<std::uint64_t> hashes;  // of its script in each dialect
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
std::vector<Written> write_scripts(const ProjectSettings& settings,
                                   const generators::Naming& naming,
                                   const std::vector<generators::Statements>& dialects,
                                   const std::vector<Target>& targets,
                                   const std::vector<std::string>& files,
                                   const std::vector<schema::TableNode>& tables,
                                   const Earlier& earlier, unsigned jobs) {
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
            BuiltModel built{std::move(name), {}, {}, {}};
            built.hashes.resize(dialects.size());
            for (const Target& t : targets) {
                BuiltModel::Script& script = built.scripts.emplace_back();
                std::string text = dialects[t.dialect].script(made[t.dialect]);
                built.hashes[t.dialect] = text::hash64(text);
                const stdfs::path path = t.folder / built.name;
                try {
                    // The record spares reading the script back where it proves it unchanged.
                    if (earlier.holds(built.name, t.dialect, path, built.hashes[t.dialect]) ||
                        fs::holds_text(path, text))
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
    std::vector<Written> written(files.size());
    parallel::for_each_ordered(
        order.tables.size(), jobs, build, [&](std::size_t k, BuiltModel built) {
            const std::size_t position = order.tables[k];
            written[position] = {built.name, std::move(built.hashes)};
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
    return written;
}

// The lines on standard error that tell of what the check found but does not refuse.
void report_counts(std::size_t errors, std::size_t warnings) {
    if (errors != 0) {
        std::cerr << "warning: " << check::counted(errors, "error", "errors") << " and "
                  << check::counted(warnings, "warning", "warnings")
                  << " that the databases would reject; run \"morvane check\" to list them\n";
    } else if (warnings != 0) {
        std::cerr << "warning: " << check::counted(warnings, "warning", "warnings")
                  << " about the model; run \"morvane check\" to list them\n";
    }
}

// The running program, whose stamp changes when it is rebuilt or replaced.
const char* const k_program = "/proc/self/exe";

// The record of the project's last build, or nothing when there is none that can be used.
std::optional<BuildRecord> read_record(const stdfs::path& project) {
    const stdfs::path file = record_file(project);
    const fs::FileStamp stamp = fs::stamp(file);
    if (stamp.kind != fs::FileStamp::Kind::present)
        return std::nullopt;
    std::optional<BuildRecord> record;
    try {
        record = parse_record(fs::read_text(file));
    } catch (const Error&) {
        return std::nullopt;
    }
    if (record)
        record->written_ns = stamp.modified_ns;
    return record;
}

// Whether nothing that the build recorded has changed since: the program, the settings files,
// the models folder, each model file and each script, checked on `jobs` threads from their
// stamps alone.
bool nothing_changed(const BuildRecord& r, const stdfs::path& project, unsigned jobs) {
    if (r.program != k_version_line || r.project != project.string() ||
        !unchanged(r, r.program_stamp, fs::stamp(k_program)))
        return false;
    for (const BuildRecord::Input& i : r.inputs) {
        if (!unchanged(r, i.stamp, fs::stamp(i.path)))
            return false;
    }
    const stdfs::path target = project / "target";
    for (std::size_t d = 0; d < r.dialects.size(); ++d) {
        if (!unchanged(r, r.installs[d].stamp, fs::stamp(target / (r.dialects[d] + ".sql"))))
            return false;
    }
    for (const BuildRecord::Input& f : r.folders) {
        if (!unchanged(r, f.stamp, fs::stamp(target / f.path)))
            return false;
    }
    // A killed run's temporary file changes the stamp of the folder of the scripts; those of the
    // install scripts lie in target/ itself, which the record changes too.
    std::error_code ec;
    for (stdfs::directory_iterator it(target, ec); !ec && it != stdfs::directory_iterator();
         it.increment(ec)) {
        if (fs::is_temporary_name(it->path().filename().string()))
            return false;
    }
    if (ec)
        return false;
    const fs::StampedFolder models(r.models_dir);
    std::vector<fs::StampedFolder> folders;
    for (const std::string& d : r.dialects)
        folders.emplace_back(target / d);
    std::atomic<bool> same{true};
    parallel::for_each(r.models.size(), jobs, [&](std::size_t i) {
        if (!same.load(std::memory_order_relaxed))
            return;
        const BuildRecord::Model& m = r.models[i];
        bool ok = unchanged(r, m.stamp, models.stamp(m.file));
        for (std::size_t d = 0; ok && d < folders.size(); ++d)
            ok = unchanged(r, m.scripts[d].stamp, folders[d].stamp(m.script));
        if (!ok)
            same = false;
    });
    return same;
}

// The folders below target/ that hold the scripts of the record: each dialect's, and those below
// it that script names with a "/" lead to.
std::vector<std::string> script_folders(const BuildRecord& record) {
    std::set<std::string> below;
    for (const BuildRecord::Model& m : record.models) {
        for (std::size_t slash = m.script.find('/'); slash != std::string::npos;
             slash = m.script.find('/', slash + 1))
            below.insert(m.script.substr(0, slash));
    }
    std::vector<std::string> folders;
    for (const std::string& d : record.dialects) {
        folders.push_back(d);
        for (const std::string& b : below)
            folders.push_back(d + '/' + b);
    }
    return folders;
}

// Removes the scripts that the record lists and this build did not write: those of an entity or
// a dialect that the project no longer has. Returns how many it removed.
std::size_t remove_stale(const BuildRecord& earlier, const stdfs::path& project,
                         const BuildRecord& now) {
    std::unordered_set<std::string> kept;
    for (const BuildRecord::Model& m : now.models) {
        for (const std::string& d : now.dialects)
            kept.insert(d + '/' + m.script);
    }
    for (const std::string& d : now.dialects)
        kept.insert(d + ".sql");
    const stdfs::path target = project / "target";
    std::size_t removed = 0;
    const auto remove = [&](const std::string& script) {
        if (!kept.contains(script) && ::unlink((target / script).c_str()) == 0)
            ++removed;
    };
    for (const BuildRecord::Model& m : earlier.models) {
        for (const std::string& d : earlier.dialects)
            remove(d + '/' + m.script);
    }
    for (const std::string& d : earlier.dialects)
        remove(d + ".sql");
    return removed;
}

// Writes the record of this build once the clock of the file system has moved a step past the
// last stamp it holds, so that no stamp in it is within a step of its own.
void write_record(const stdfs::path& project, const BuildRecord& record) {
    std::int64_t newest = record.program_stamp.modified_ns;
    const auto see = [&newest](const fs::FileStamp& s) {
        newest = std::max({newest, s.modified_ns, s.changed_ns});
    };
    for (const BuildRecord::Input& i : record.inputs)
        see(i.stamp);
    for (const BuildRecord::Output& o : record.installs)
        see(o.stamp);
    for (const BuildRecord::Model& m : record.models) {
        see(m.stamp);
        for (const BuildRecord::Output& o : m.scripts)
            see(o.stamp);
    }
    // A coarser clock would make the wait too long: its stamps are read again next time.
    if (record.step_ns <= 100'000'000) {
        while (fs::now_ns() <= newest + record.step_ns)
            std::this_thread::sleep_for(std::chrono::nanoseconds(record.step_ns / 4 + 1));
    }
    fs::AtomicFile file(record_file(project), format_record(record));
    file.commit();
}

}  // namespace

void run_build(const stdfs::path& path, unsigned jobs) {
    const fs::FileStamp program = fs::stamp(k_program);
    std::optional<BuildRecord> earlier;
    try {
        const stdfs::path project = fs::resolve(path);
        earlier = read_record(project);
        if (earlier && nothing_changed(*earlier, project, jobs)) {
            report_counts(earlier->errors, earlier->warnings);
            std::cout << "Build complete for "
                      << text::escape_controls(project.string(), text::Lines::one) << '\n';
            return;
        }
    } catch (const Error&) {
        // Loading the settings reports what stands in the way.
    }
    const ProjectSettings settings = load_project_settings(path, Glossary::no);
    if (earlier && earlier->project != settings.path.string())
        earlier.reset();

    const generators::Naming naming(settings.abbreviations, settings.naming);
    // One install script per dialect, however often the selection names it.
    std::vector<generators::Statements> dialects;
    std::vector<Target> targets;
    for (const generators::Dialect* d : settings.dialects) {
        std::size_t i = 0;
        while (i < dialects.size() && &dialects[i].dialect() != d)
            ++i;
        if (i == dialects.size())
            dialects.emplace_back(*d);
        targets.push_back({i, settings.path / "target" / std::string(d->key)});
    }

    // Every model is read and checked before anything is written, so that a project with a model
    // that cannot be built keeps the scripts of its last good build. The same reading gives each
    // table's place in the install scripts, and the first failure that writing would meet, in
    // file order.
    const std::vector<std::string>& files = require_model_files(settings);
    // Each model's stamp is taken before it is read, so that a change while the build runs shows
    // in the next one.
    std::vector<fs::FileStamp> model_stamps(files.size());
    {
        const fs::StampedFolder models(settings.models_dir);
        parallel::for_each(files.size(), jobs, [&](std::size_t i) {
            model_stamps[i] = models.stamp(stdfs::path(files[i]).filename().string());
        });
    }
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
        scan_project(settings, check::ProjectCheck::Keep::refusals, jobs, plan_model);
    throw_refusals(scan);
    report_counts(scan.errors, scan.warnings);
    for (const Planned& planned : plan) {
        if (planned.error)
            throw *planned.error;
    }

    BuildRecord record{.program = std::string(k_version_line),
                       .program_stamp = program,
                       .project = settings.path.string(),
                       .step_ns = fs::timestamp_step_ns(),
                       .errors = scan.errors,
                       .warnings = scan.warnings,
                       .models_dir = settings.models_dir.string()};
    for (const ProjectSettings::ReadFile& f : settings.read_files)
        record.inputs.push_back({f.path, f.stamp});
    std::vector<Written> written;
    if (!targets.empty() && !files.empty()) {
        std::vector<schema::TableNode> tables;
        tables.reserve(plan.size());
        for (Planned& planned : plan)
            tables.push_back(std::move(*planned.node));
        plan = {};
        written = write_scripts(settings, naming, dialects, targets, files, tables,
                                Earlier(earlier ? &*earlier : nullptr, dialects), jobs);
        for (const generators::Statements& d : dialects)
            record.dialects.emplace_back(d.dialect().key);
    }
    record.models.resize(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        BuildRecord::Model& m = record.models[i];
        m.file = stdfs::path(files[i]).filename().string();
        m.stamp = model_stamps[i];
        m.script = std::move(written[i].script);
    }
    const std::size_t stale = earlier ? remove_stale(*earlier, settings.path, record) : 0;
    // What a killed earlier run left half-written; this run's own files are all in place by now.
    const stdfs::path target = settings.path / "target";
    for (const Target& t : targets)
        fs::remove_stale_temporaries(t.folder, fs::Subfolders::yes);
    // The install scripts' temporary files lie in target/ itself.
    fs::remove_stale_temporaries(target, fs::Subfolders::no);

    // The scripts and their folders as they stand now, each stamped once it is in place.
    for (const std::string& d : record.dialects)
        record.installs.push_back({fs::stamp(target / (d + ".sql")), 0});
    for (const std::string& folder : script_folders(record)) {
        record.folders.push_back({folder, fs::stamp(target / folder)});
    }
    {
        std::vector<fs::StampedFolder> folders;
        for (const std::string& d : record.dialects)
            folders.emplace_back(target / d);
        parallel::for_each(written.size(), jobs, [&](std::size_t i) {
            BuildRecord::Model& m = record.models[i];
            for (std::size_t d = 0; d < folders.size(); ++d)
                m.scripts.push_back({folders[d].stamp(m.script), written[i].hashes[d]});
        });
    }
    // A build that wrote nothing makes no target folder for its record.
    if (fs::exists(target))
        write_record(settings.path, record);
    std::cout << "Build complete for "
              << text::escape_controls(settings.path.string(), text::Lines::one);
    if (stale != 0)
        std::cout << " (" << check::counted(stale, "stale script", "stale scripts") << " removed)";
    std::cout << '\n';
}

}  // namespace morvane::cli

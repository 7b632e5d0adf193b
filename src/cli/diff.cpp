#include "cli/diff.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/connection.hpp"
#include "catalog/read.hpp"
#include "cli/check.hpp"
#include "cli/project.hpp"
#include "cli/spooled.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/files.hpp"
#include "generators/naming.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "importer/import.hpp"
#include "migrate/script.hpp"
#include "parallel/ordered.hpp"
#include "parser/model_parser.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

using Tables = std::vector<generators::TableInfo>;

// Makes the tables of one revision in one dialect: the revision's own standards name them.
struct TableMaker {
    const generators::Naming& naming;
    generators::Statements statements;

    generators::TableInfo table(const parser::LogicalModel& model) const {
        return statements.table(model, naming.names(model));
    }
};

// Reads and checks the model files of one revision, as build does: what build would refuse fails
// here too, and so do two models of one table, which leave nothing to compare. The check's reading
// of each model, on `jobs` threads, gives its table in the dialect of `first` along the way; they
// are kept with Keep::yes. It runs in two steps, so that two revisions may be read at once and
// still fail as if read one after the other: `read` reports nothing, `tables` fails on what the
// reading found or gives the tables.
enum class Keep { no, yes };
class RevisionScan {
  public:
    RevisionScan(const ProjectSettings& settings, const TableMaker* first, Keep keep)
        : m_settings(settings), m_first(first), m_keep(keep) {}

    void read(unsigned jobs) {
        try {
            const std::vector<std::string>& files = require_model_files(m_settings);
            m_made.resize(files.size());
            ModelHook hook;
            if (m_first != nullptr)
                hook = [&](std::size_t i, const parser::LogicalModel& model) { make(i, model); };
            m_scan = scan_project(m_settings, check::ProjectCheck::Keep::refusals, jobs, hook);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    Tables tables() {
        if (m_failure)
            std::rethrow_exception(m_failure);
        throw_refusals(m_scan);
        Tables tables;
        if (m_first == nullptr)
            return tables;
        const std::vector<std::string>& files = m_settings.model_files;
        tables.reserve(files.size());
        // Table names are the same in every dialect.
        std::unordered_map<std::string_view, std::size_t> made_by;
        for (std::size_t i = 0; i < files.size(); ++i) {
            Made& m = m_made[i];
            if (m.error)
                throw *m.error;
            if (!m.table) {
                // A model that the check could not read, yet did not refuse, fails as it does
                // here.
                const std::string text = fs::read_text(files[i]);
                in_file(files[i], [&] {
                    const parser::LogicalModel model = parser::parse_text(text);
                    m.entity = model.entity_mark;
                    m.table = m_first->table(model);
                });
            }
            tables.push_back(std::move(*m.table));
            const auto [earlier, unique] = made_by.try_emplace(tables.back().table_name, i);
            if (!unique) {
                throw Error("the table " + tables.back().table_name + " is made by " +
                                files[earlier->second] +
                                " as well, and an install script cannot create it twice; rename "
                                "one of the entities or give it an abbreviation",
                            files[i], m.entity.line, m.entity.column);
            }
        }
        std::vector<Made>().swap(m_made);
        return tables;
    }

  private:
    struct Made {
        std::optional<generators::TableInfo> table;
        std::optional<Error> error;
        yaml::Mark entity;
    };

    // On a worker thread, with each model that the check read.
    void make(std::size_t i, const parser::LogicalModel& model) {
        Made& m = m_made[i];
        m.entity = model.entity_mark;
        try {
            m.table = in_file(m_settings.model_files[i], [&] { return m_first->table(model); });
        } catch (const Error& e) {
            m.error = e;
        }
        if (m.table && m_keep == Keep::no) {
            generators::TableInfo name;
            name.table_name = std::move(m.table->table_name);
            *m.table = std::move(name);
        }
    }

    const ProjectSettings& m_settings;
    const TableMaker* m_first;
    Keep m_keep;
    std::vector<Made> m_made;
    ProjectScan m_scan;
    std::exception_ptr m_failure;
};

Tables scan_revision(const ProjectSettings& settings, const TableMaker* first, Keep keep,
                     unsigned jobs) {
    RevisionScan scan(settings, first, keep);
    scan.read(jobs);
    return scan.tables();
}

// Reads the tables of a revision that scan_revision read, again, in the dialect of `maker`,
// handing each to `take` in the order of the model files, after `shape` has had it on the thread
// that made it.
template <class Take, class Shape>
void read_tables(const ProjectSettings& settings, const TableMaker& maker, unsigned jobs, Take take,
                 Shape shape) {
    const std::vector<std::string>& files = settings.model_files;
    // A block of models at a time on each thread: handed over one by one, the threads spend more
    // on waking each other than on a small model.
    constexpr std::size_t k_block = 32;
    parallel::for_each_ordered(
        (files.size() + k_block - 1) / k_block, jobs,
        [&](std::size_t block) {
            std::vector<generators::TableInfo> tables;
            const std::size_t end = std::min(files.size(), (block + 1) * k_block);
            tables.reserve(end - block * k_block);
            for (std::size_t i = block * k_block; i < end; ++i) {
                // A file that changed since it was checked can still fail here.
                const std::string text = fs::read_text(files[i]);
                tables.push_back(
                    in_file(files[i], [&] { return maker.table(parser::parse_text(text)); }));
                shape(tables.back());
            }
            return tables;
        },
        [&](std::size_t, std::vector<generators::TableInfo> tables) {
            for (generators::TableInfo& table : tables)
                take(std::move(table));
        });
}

// The deployed revision's tables in one dialect, read beside the project's, `project`, whose
// added tables are those that `deployed_names` (the deployed tables by name alone) lacks: where a
// table is the same in both, or the project lacks it, the two hold only what the migration reads
// of it, so that the whole of both need not fit in memory.
Tables read_deployed(const ProjectSettings& deployed, const TableMaker& maker, unsigned jobs,
                     const Tables& deployed_names, Tables& project) {
    std::unordered_map<std::string, std::size_t> by_name;
    by_name.reserve(project.size());
    for (std::size_t i = 0; i < project.size(); ++i)
        by_name.try_emplace(project[i].table_name, i);
    std::vector<const generators::TableInfo*> added =
        migrate::added_tables(deployed_names, project);
    // The index reads the added tables on every thread, so that none of them may change; only a
    // file that changed since it was checked makes one of them a table of both.
    std::vector<bool> indexed(project.size());
    for (const generators::TableInfo* t : added)
        indexed[static_cast<std::size_t>(t - project.data())] = true;
    const migrate::RenameIndex renames(std::move(added));
    Tables tables;
    tables.reserve(deployed.model_files.size());
    read_tables(
        deployed, maker, jobs,
        [&](generators::TableInfo table) {
            const auto found = by_name.find(table.table_name);
            if (found != by_name.end() && !indexed[found->second])
                migrate::keep_what_differs(table, &project[found->second], renames);
            tables.push_back(std::move(table));
        },
        // A table that the project lacks is made small where it is read, beside the others.
        [&](generators::TableInfo& table) {
            if (!by_name.contains(table.table_name))
                migrate::keep_what_differs(table, nullptr, renames);
        });
    return tables;
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The warnings of one dialect's migration as the lines that `report` prints, taken from it: they
// wait on disk past a mebibyte, since a large schema has one for every table dropped.
std::unique_ptr<SpooledSection> warning_lines(const stdfs::path& folder,
                                              const generators::Dialect& dialect,
                                              migrate::Migration& migration) {
    auto lines = std::make_unique<SpooledSection>(folder);
    const std::string script = "target/migrations/" + std::string(dialect.key) + ".sql:";
    std::string line;
    for (const migrate::Warning& w : migration.warnings) {
        line = script;
        line += std::to_string(w.line);
        line += ": warning: ";
        line += text::escape_controls(w.message, text::Lines::one);
        line += '\n';
        lines->append(line);
    }
    std::vector<migrate::Warning>().swap(migration.warnings);
    return lines;
}

// Prints the warnings of each dialect's migration, `warnings` as warning_lines made them, and the
// closing line, which names `deployed` as the schema the scripts start from.
void report(const ProjectSettings& settings,
            const std::vector<const generators::Dialect*>& dialects,
            const std::vector<migrate::Migration>& migrations,
            const std::vector<std::unique_ptr<SpooledSection>>& warnings,
            const std::string& deployed) {
    // In the order of the scripts' names, as a compiler lists its files.
    std::vector<std::size_t> by_name(dialects.size());
    for (std::size_t i = 0; i < by_name.size(); ++i)
        by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::size_t a, std::size_t b) { return dialects[a]->key < dialects[b]->key; });
    for (std::size_t i : by_name)
        warnings[i]->drain([](std::string_view text) { std::cerr << text; });
    // Added and dropped tables are the same in every dialect; a change of type may be one in one
    // dialect and none in another.
    std::unordered_set<std::string> changed;
    for (const migrate::Migration& m : migrations)
        changed.insert(m.changed_tables.begin(), m.changed_tables.end());
    const std::size_t added = migrations.empty() ? 0 : migrations.front().tables_added;
    const std::size_t dropped = migrations.empty() ? 0 : migrations.front().tables_dropped;
    std::cout << "Migration from " << text::escape_controls(deployed, text::Lines::one)
              << " written for " << text::escape_controls(settings.path.string(), text::Lines::one)
              << ": ";
    if (added == 0 && dropped == 0 && changed.empty()) {
        std::cout << "nothing differs\n";
    } else {
        std::cout << counted(added, "table added", "tables added") << ", " << dropped
                  << " dropped, " << changed.size() << " changed\n";
    }
}

}  // namespace

void run_diff(const stdfs::path& deployed_argument, const stdfs::path& path, unsigned jobs) {
    // One migration per dialect, however often the selection names it; the deployed revision is
    // read for the same dialects.
    const ProjectSettings settings = load_project_settings(path, Glossary::no);
    std::vector<const generators::Dialect*> dialects;
    for (const generators::Dialect* d : settings.dialects) {
        if (std::find(dialects.begin(), dialects.end(), d) == dialects.end())
            dialects.push_back(d);
    }
    // The database is the same one before and after: its release is the one this revision names.
    ProjectSettings deployed = load_revision(deployed_argument, dialects);
    deployed.targets = settings.targets;
    // Each revision's tables are named and typed with its own standards.
    const generators::Naming old_naming(deployed.abbreviations, deployed.naming);
    const generators::Naming new_naming(settings.abbreviations, settings.naming);
    std::vector<TableMaker> old_makers, new_makers;
    for (const generators::Dialect* d : dialects) {
        old_makers.push_back({old_naming, statements(deployed, *d)});
        new_makers.push_back({new_naming, statements(settings, *d)});
    }
    const auto first = [](const std::vector<TableMaker>& makers) {
        return makers.empty() ? nullptr : &makers.front();
    };
    // Both revisions are checked at once, each on `jobs` threads, since the check hands its
    // models over to one thread in order; the deployed revision fails first. Its tables are read
    // again for each dialect, beside the project's.
    RevisionScan old_scan(deployed, first(old_makers), Keep::no);
    RevisionScan new_scan(settings, first(new_makers), Keep::yes);
    parallel::for_each(2, std::min(jobs, 2u),
                       [&](std::size_t i) { (i == 0 ? old_scan : new_scan).read(jobs); });
    const Tables deployed_names = old_scan.tables();
    Tables new_tables = new_scan.tables();

    // The scripts are made one dialect at a time, each into its temporary file, and all put in
    // place once every one is made.
    const migrate::Revisions revisions{deployed.path.filename().string(),
                                       settings.path.filename().string()};
    const stdfs::path folder = settings.path / "target" / "migrations";
    std::vector<fs::AtomicFile> scripts;
    scripts.reserve(dialects.size());
    std::vector<migrate::Migration> migrations;
    std::vector<std::unique_ptr<SpooledSection>> warnings;
    for (std::size_t i = 0; i < dialects.size(); ++i) {
        if (i > 0) {
            Tables().swap(new_tables);
            new_tables.reserve(settings.model_files.size());
            read_tables(
                settings, new_makers[i], jobs,
                [&](generators::TableInfo t) { new_tables.push_back(std::move(t)); },
                [](generators::TableInfo&) {});
        }
        const Tables old_tables =
            read_deployed(deployed, old_makers[i], jobs, deployed_names, new_tables);
        fs::AtomicFile& script = scripts.emplace_back(
            folder / (std::string(dialects[i]->key) + ".sql"), fs::AtomicFile::Compare::yes);
        migrations.push_back(migrate::migration_script(
            new_makers[i].statements, old_tables, new_tables, revisions,
            [&](std::string_view text) { script.append(text); },
            [&] { return std::make_unique<SpooledSection>(folder); }));
        script.close();
        warnings.push_back(warning_lines(folder, *dialects[i], migrations.back()));
    }
    Tables().swap(new_tables);
    for (fs::AtomicFile& script : scripts)
        script.commit();
    fs::remove_stale_temporaries(folder, fs::Subfolders::no);

    report(settings, dialects, migrations, warnings, deployed.path.string());
}

void run_diff_database(const std::string& connection, const std::string& schema_name,
                       const stdfs::path& path, unsigned jobs) {
    const ProjectSettings settings = load_project_settings(path, Glossary::no);
    // The registry's profile, which the project's type standard names.
    const generators::Dialect& dialect = *generators::find_dialect("postgres");
    const std::vector<const generators::Dialect*> dialects = {&dialect};
    const generators::Naming naming(settings.abbreviations, settings.naming);
    const TableMaker maker{naming, statements(settings, dialect)};
    const Tables new_tables = scan_revision(settings, &maker, Keep::yes, jobs);

    catalog::Connection database(connection);
    const catalog::Schema schema = catalog::read_schema(database, schema_name);
    // The live side is read and typed with the project's own column types, as the new side is.
    const Tables old_tables =
        importer::live_tables(importer::import_schema(schema, maker.statements), maker.statements);
    const migrate::Revisions revisions{
        .deployed = {},
        .project = settings.path.filename().string(),
        .live_schema = "the schema " + schema_name + " of the database " + database.name()};
    const stdfs::path folder = settings.path / "target" / "migrations";
    fs::AtomicFile script(folder / (std::string(dialect.key) + ".sql"),
                          fs::AtomicFile::Compare::yes);
    std::vector<migrate::Migration> migrations = {migrate::migration_script(
        maker.statements, old_tables, new_tables, revisions,
        [&](std::string_view text) { script.append(text); },
        [&] { return std::make_unique<SpooledSection>(folder); })};
    script.close();
    std::vector<std::unique_ptr<SpooledSection>> warnings;
    warnings.push_back(warning_lines(folder, dialect, migrations.front()));
    script.commit();
    fs::remove_stale_temporaries(folder, fs::Subfolders::no);
    report(settings, dialects, migrations, warnings,
           "the schema " + schema_name + " of " + database.describe());
}

}  // namespace morvane::cli

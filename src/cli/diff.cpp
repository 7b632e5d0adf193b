#include "cli/diff.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/check.hpp"
#include "cli/project.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/files.hpp"
#include "generators/naming.hpp"
#include "generators/statements.hpp"
#include "migrate/script.hpp"
#include "parser/model_parser.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

// The physical tables of one revision, in the order of its model files, for each dialect. Its
// model files are read and checked first, and what build would refuse fails here too.
std::vector<std::vector<generators::TableInfo>> read_tables(
    const ProjectSettings& settings, const std::vector<const generators::Dialect*>& dialects) {
    const std::vector<std::string>& files = require_model_files(settings);
    throw_refusals(scan_project(settings, check::ProjectCheck::Keep::refusals));
    const generators::Naming naming(settings.abbreviations, settings.naming);
    std::vector<std::vector<generators::TableInfo>> tables(dialects.size());
    std::vector<generators::Statements> made;
    for (const generators::Dialect* d : dialects)
        made.push_back(statements(settings, *d));
    // Two models of one name leave nothing to compare.
    std::unordered_map<std::string, std::string> made_by;
    for (const std::string& file : files) {
        // A file that changed since it was checked can still fail here.
        const std::string text = fs::read_text(file);
        std::string name;
        const yaml::Mark entity = in_file(file, [&] {
            const parser::LogicalModel model = parser::parse_text(text);
            if (!dialects.empty()) {
                const generators::TableNames names = naming.names(model);
                for (std::size_t i = 0; i < dialects.size(); ++i)
                    tables[i].push_back(made[i].table(model, names));
                name = names.table_name;
            }
            return model.entity_mark;
        });
        if (dialects.empty())
            continue;
        const auto [earlier, first] = made_by.try_emplace(name, file);
        if (!first) {
            throw Error("the table " + name + " is made by " + earlier->second +
                            " as well, and an install script cannot create it twice; rename one "
                            "of the entities or give it an abbreviation",
                        file, entity.line, entity.column);
        }
    }
    return tables;
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

void run_diff(const stdfs::path& deployed_argument, const stdfs::path& path) {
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

    auto old_tables = read_tables(deployed, dialects);
    auto new_tables = read_tables(settings, dialects);
    const migrate::Revisions revisions{deployed.path.filename().string(),
                                       settings.path.filename().string()};
    std::vector<migrate::Migration> migrations;
    for (std::size_t i = 0; i < dialects.size(); ++i) {
        migrations.push_back(migrate::migration_script(statements(settings, *dialects[i]),
                                                       old_tables[i], new_tables[i], revisions));
        // A dialect's tables are done with once its script is made.
        std::vector<generators::TableInfo>().swap(old_tables[i]);
        std::vector<generators::TableInfo>().swap(new_tables[i]);
    }

    const stdfs::path folder = settings.path / "target" / "migrations";
    for (std::size_t i = 0; i < dialects.size(); ++i)
        fs::write_text(folder / (std::string(dialects[i]->key) + ".sql"), migrations[i].script);
    fs::remove_stale_temporaries(folder, fs::Subfolders::no);

    // In the order of the scripts' names, as a compiler lists its files.
    std::vector<std::size_t> by_name(dialects.size());
    for (std::size_t i = 0; i < by_name.size(); ++i)
        by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::size_t a, std::size_t b) { return dialects[a]->key < dialects[b]->key; });
    for (std::size_t i : by_name) {
        const std::string script = "target/migrations/" + std::string(dialects[i]->key) + ".sql:";
        for (const migrate::Warning& w : migrations[i].warnings) {
            std::cerr << script << w.line
                      << ": warning: " << text::escape_controls(w.message, text::Lines::one)
                      << '\n';
        }
    }
    // Added and dropped tables are the same in every dialect; a change of type may be one in one
    // dialect and none in another.
    std::unordered_set<std::string> changed;
    for (const migrate::Migration& m : migrations)
        changed.insert(m.changed_tables.begin(), m.changed_tables.end());
    const std::size_t added = migrations.empty() ? 0 : migrations.front().tables_added;
    const std::size_t dropped = migrations.empty() ? 0 : migrations.front().tables_dropped;
    std::cout << "Migration from "
              << text::escape_controls(deployed.path.string(), text::Lines::one) << " written for "
              << text::escape_controls(settings.path.string(), text::Lines::one) << ": ";
    if (added == 0 && dropped == 0 && changed.empty()) {
        std::cout << "nothing differs\n";
    } else {
        std::cout << counted(added, "table added", "tables added") << ", " << dropped
                  << " dropped, " << changed.size() << " changed\n";
    }
}

}  // namespace morvane::cli

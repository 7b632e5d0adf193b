#include "cli/import.hpp"

#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "catalog/connection.hpp"
#include "catalog/read.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/copy_tree.hpp"
#include "fs/files.hpp"
#include "fs/staging_folder.hpp"
#include "generators/registry.hpp"
#include "generators/type_standard.hpp"
#include "importer/import.hpp"
#include "parallel/ordered.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

// The shipped type standard, which the imported project holds: its text, and PostgreSQL's
// column types with it at the default release; the type map's where the template has none.
struct ShippedTypes {
    std::string text;
    // The registry's profile, which the type standard names.
    generators::Statements postgres{*generators::find_dialect("postgres")};
};

ShippedTypes shipped_types() {
    ShippedTypes out;
    const stdfs::path file = get_template_dir() / "standards" / "types.yml";
    if (!fs::exists(file))
        return out;
    out.text = fs::read_text(file);
    auto standard = std::make_shared<const generators::TypeStandard>(
        generators::read_type_standard(out.text, file.string()));
    const generators::Dialect& postgres = out.postgres.dialect();
    out.postgres =
        generators::Statements(postgres, standard, generators::Targets().version(postgres));
    return out;
}

}  // namespace

void run_import(const std::string& connection, const stdfs::path& path_argument,
                const std::string& schema_name, Question question, unsigned jobs) {
    const stdfs::path path = existing_project_folder(path_argument);
    const ShippedTypes types = shipped_types();
    catalog::Connection database(connection);
    const catalog::Schema schema = catalog::read_schema(database, schema_name);
    if (schema.tables.empty()) {
        throw Error("the schema " + schema_name + " of " + database.describe() +
                    " holds no tables; there is nothing to import");
    }
    // What a killed import left, a staging folder of models, is no reason to ask.
    fs::remove_stale_temporaries(path, fs::Subfolders::no);
    confirm_unless_empty(path, question);

    // A new models folder is filled under a temporary name, each file as soon as its table is
    // mapped, and put in place once whole: the models appear all together or not at all, and its
    // files need no atomic write each.
    const stdfs::path models = path / "models";
    std::error_code ec;
    std::optional<fs::StagingFolder> staging;
    if (stdfs::symlink_status(models, ec).type() == stdfs::file_type::not_found)
        staging.emplace(models);
    const auto write_model = [&](const importer::ImportedTable& table) {
        staging->write(table.file_name, importer::model_text(table));
    };
    const importer::ImportedSchema imported = importer::import_schema(
        schema, types.postgres, jobs,
        staging ? std::function<void(const importer::ImportedTable&)>(write_model) : nullptr);

    // The schemas that editors check the files against, as init copies them.
    const stdfs::path schemas = get_template_dir() / ".morvane";
    if (fs::exists(schemas)) {
        if (const auto failures = fs::copy_tree(schemas, path / ".morvane"); !failures.empty()) {
            throw Error("Cannot copy " + failures.front().source.string() + " to " +
                        failures.front().destination.string() + ": " + failures.front().reason);
        }
    }
    fs::write_text(path / "morvane.yml", importer::config_text(imported));
    fs::write_text(path / "standards" / "abbreviations.yml",
                   importer::abbreviations_text(imported.abbreviations));
    fs::write_text(path / "standards" / "naming.yml", importer::naming_text(imported.naming));
    if (!types.text.empty())
        fs::write_text(path / "standards" / "types.yml", types.text);
    if (staging) {
        staging->commit();
    } else {
        // The texts are made on the worker threads and written on this one: the files of one
        // folder are made one at a time whatever the threads, which would only wait on each other.
        parallel::for_each_ordered(
            imported.tables.size(), jobs,
            [&](std::size_t i) { return importer::model_text(imported.tables[i]); },
            [&](std::size_t i, const std::string& text) {
                fs::write_text(models / imported.tables[i].file_name, text);
            });
    }
    make_target_folder(path);

    const auto shown = [](std::string_view s) {
        return text::escape_controls(s, text::Lines::one);
    };
    const std::size_t n = imported.tables.size();
    std::cout << "Imported " << n << (n == 1 ? " table" : " tables") << " of the schema "
              << shown(schema_name) << " from " << shown(database.describe()) << " into "
              << shown(path.string()) << '\n'
              << importer::summary(imported.skipped) << '\n';
}

}  // namespace morvane::cli

#include "cli/import.hpp"

#include <iostream>

#include "catalog/connection.hpp"
#include "catalog/read.hpp"
#include "error.hpp"
#include "fs/files.hpp"
#include "importer/import.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

void run_import(const std::string& connection, const stdfs::path& path_argument,
                const std::string& schema_name, Question question) {
    const stdfs::path path = existing_project_folder(path_argument);
    catalog::Connection database(connection);
    const catalog::Schema schema = catalog::read_schema(database, schema_name);
    if (schema.tables.empty()) {
        throw Error("the schema " + schema_name + " of " + database.describe() +
                    " holds no tables; there is nothing to import");
    }
    const importer::ImportedSchema imported = importer::import_schema(schema);
    confirm_unless_empty(path, question);

    fs::write_text(path / "morvane.yml", importer::config_text(imported));
    fs::write_text(path / "standards" / "abbreviations.yml",
                   importer::abbreviations_text(imported.abbreviations));
    fs::write_text(path / "standards" / "naming.yml", importer::naming_text(imported.naming));
    for (const importer::ImportedTable& t : imported.tables)
        fs::write_text(path / "models" / t.file_name, importer::model_text(t));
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

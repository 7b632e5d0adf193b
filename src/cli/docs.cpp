#include "cli/docs.hpp"

#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "cli/project.hpp"
#include "docs/page.hpp"
#include "error.hpp"
#include "fs/files.hpp"
#include "parser/model_parser.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

void run_docs(const stdfs::path& path) {
    const ProjectSettings settings = load_project_settings(path, Glossary::yes);

    docs::PageInput input;
    input.config_file = (settings.path / "morvane.yml").string();
    input.abbreviations = settings.abbreviations;
    input.glossary = settings.glossary;
    input.naming = settings.naming;
    input.selected_dialects = settings.selected_dialects;

    // Every model is read before anything is written, so that a bad one leaves no trace.
    const parser::ModelParser parser;
    for (const std::string& file : list_model_files(settings.models_dir)) {
        // Read errors name the file already; the reader's do not.
        const std::string text = fs::read_text(file);
        try {
            input.models.push_back({file, parser.parse_text(text)});
        } catch (const Error& e) {
            throw Error(file + ": " + e.what());
        }
    }

    // A value the page cannot show is a fault of its model file, reported before anything is
    // made, like the reader's own.
    docs::check_shown_values(input.models);

    const stdfs::path target = settings.path / "target";
    const stdfs::path folder = target / "documentation";
    std::error_code error;
    stdfs::create_directories(folder, error);
    if (error)
        throw Error("Cannot create the folder " + folder.string() + ": " + error.message());

    const docs::ScriptReader read_script =
        [&target](const std::string& relative) -> std::optional<std::string> {
        const stdfs::path script = target / relative;
        if (!fs::exists(script))
            return std::nullopt;
        return fs::read_text(script);
    };
    const std::string page = docs::render_page(input, read_script);

    const stdfs::path report = folder / "index.html";
    fs::write_text(report, page);
    std::cout << "Documentation generated at " << report.string() << '\n' << std::flush;
    if (!std::cout)
        throw Error("Cannot write to standard output.");
}

}  // namespace morvane::cli

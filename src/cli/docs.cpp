#include "cli/docs.hpp"

#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/check.hpp"
#include "cli/project.hpp"
#include "docs/page.hpp"
#include "docs/settings.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/files.hpp"
#include "parallel/ordered.hpp"
#include "parser/model_parser.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

// Reads back the scripts of the last build. A script is read only when, with every link resolved,
// it lies inside its dialect folder and that folder inside the project: a link under target that
// leads elsewhere would otherwise copy any file the user can read into a page that may well be
// published. A script too large to read is shown as not read too. Safe to use from several threads
// at once.
class ScriptFolders {
  public:
    explicit ScriptFolders(stdfs::path project)
        : m_project(std::move(project)), m_target(m_project / "target") {}

    std::optional<docs::ScriptFile> read(const std::string& relative) {
        const stdfs::path script = m_target / relative;
        std::error_code ec;
        const stdfs::file_status status = stdfs::symlink_status(script, ec);
        if (ec || status.type() == stdfs::file_type::not_found)
            return std::nullopt;
        const std::size_t slash = relative.find('/');
        // The common case, a plain file right in the dialect folder, needs no further look-up.
        const bool plain = status.type() == stdfs::file_type::regular &&
                           relative.find('/', slash + 1) == std::string::npos;
        if (!plain && !fs::exists(script))
            return std::nullopt;
        const std::string dialect = relative.substr(0, slash);
        const stdfs::path& folder = resolved_folder(dialect);
        if (!fs::is_within(folder, m_project))
            return not_read("the folder target/" + dialect + " leads out of the project");
        if (plain)
            return read_script(folder / relative.substr(slash + 1), relative);
        const stdfs::path real = fs::resolve(script);
        if (!fs::is_within(real, folder))
            return not_read("target/" + relative + " leads out of the folder target/" + dialect);
        return read_script(real, relative);
    }

  private:
    static docs::ScriptFile not_read(std::string reason) {
        return docs::ScriptFile({}, std::move(reason) + " through a link");
    }

    // A script larger than read_text takes, which a huge model can make, is shown as not read, so
    // that it does not fail the whole page. Its size is looked at only once the read failed, which
    // also catches a file that grew while it was read.
    static docs::ScriptFile read_script(const stdfs::path& path, const std::string& relative) {
        try {
            return fs::read_text(path);
        } catch (const Error&) {
            std::error_code ec;
            const std::uintmax_t size = stdfs::file_size(path, ec);
            if (ec || size <= fs::k_max_read_size)
                throw;
            return docs::ScriptFile({}, "target/" + relative + " is larger than " +
                                            std::to_string(fs::k_max_read_size >> 20) +
                                            " MiB, the limit for a file that morvane reads");
        }
    }

    const stdfs::path& resolved_folder(const std::string& dialect) {
        // A map's entries stay where they are while others are added.
        const std::lock_guard lock(m_mutex);
        auto [at, added] = m_folders.try_emplace(dialect);
        if (added)
            at->second = fs::resolve(m_target / dialect);
        return at->second;
    }

    stdfs::path m_project;
    stdfs::path m_target;
    std::mutex m_mutex;
    std::map<std::string, stdfs::path> m_folders;  // each dialect folder, resolved
};

// The diagram library that the program ships in its data folder. The browser runs it only when it
// is the exact release the program was built with; a file of another size is refused here
// already, so that a damaged installation is told rather than met as a page without diagrams.
std::string read_diagram_library() {
    const stdfs::path file = fs::data_dir() / "morvane" / std::string(docs::k_mermaid_file);
    std::string library = fs::read_text(file);
    if (library.size() != docs::k_mermaid_size) {
        throw Error(file.string() + " is not the diagram library that morvane was built with " +
                    "(Mermaid " + std::string(docs::k_mermaid_version) + ", " +
                    std::to_string(docs::k_mermaid_size) + " bytes); install morvane again");
    }
    return library;
}

}  // namespace

void run_docs(const stdfs::path& path, unsigned jobs) {
    const ProjectSettings settings = load_project_settings(path, Glossary::yes);

    docs::PageInput input;
    input.dialects = settings.dialects;
    input.abbreviations = settings.abbreviations;
    input.glossary = settings.glossary;
    input.naming = settings.naming;
    input.types = settings.types;
    input.targets = settings.targets;
    input.title = settings.title;
    input.diagram_library = read_diagram_library();

    // Every model is read before anything is written, so that a bad one leaves no trace, and
    // checked as build checks it: a project that build refuses, such as two entities whose
    // scripts would be one file, gets no page either.
    const std::vector<std::string>& files = require_model_files(settings);
    std::vector<std::optional<parser::LogicalModel>> read(files.size());
    const ProjectScan scan = scan_project(
        settings, check::ProjectCheck::Keep::refusals, jobs,
        [&read](std::size_t i, const parser::LogicalModel& model) { read[i] = model; });
    throw_refusals(scan);
    input.models.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        input.models.push_back({files[i], std::move(*read[i])});

    // A value the page cannot show is a fault of its model file, reported before anything is
    // made, like the reader's own.
    docs::check_shown_values(input.models);

    const stdfs::path folder = settings.path / "target" / "documentation";
    fs::create_folders(folder);

    ScriptFolders scripts(settings.path);
    const stdfs::path report = folder / "index.html";
    // The page goes to the file as it is made, and is compared on the way with the one there, so
    // that an unchanged page keeps its file. The file is begun with the first piece, once every
    // script is read.
    std::optional<fs::AtomicFile> file;
    const auto page_file = [&]() -> fs::AtomicFile& {
        if (!file)
            file.emplace(report, fs::AtomicFile::Compare::yes);
        return *file;
    };
    const std::size_t stale = docs::write_page(
        input, [&scripts](const std::string& relative) { return scripts.read(relative); },
        [&](std::string_view piece) { page_file().append(piece); }, jobs);
    page_file().commit();
    // The page shows the tables of the model beside scripts that may be older; it says so on each
    // such page, and here once.
    if (stale != 0) {
        std::cerr << "warning: " << stale << (stale == 1 ? " script was" : " scripts were")
                  << " built from an older model; run \"morvane build\" to bring "
                  << (stale == 1 ? "it" : "them") << " up to date\n";
    }
    // What a killed earlier run left half-written.
    fs::remove_stale_temporaries(folder, fs::Subfolders::no);
    std::cout << "Documentation generated at "
              << text::escape_controls(report.string(), text::Lines::one) << '\n'
              << std::flush;
    if (!std::cout)
        throw Error("Cannot write to standard output.");
}

}  // namespace morvane::cli

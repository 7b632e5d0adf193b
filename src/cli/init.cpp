/*
 * Turns an existing folder into a new project by copying the shipped template tree into it.
 * run_init resolves the folder, asks about leftover content and checks that the template is there,
 * all before anything is written, so a refusal up to that point leaves the folder as it was. Only
 * then does it copy, add target/ and print the closing line; each failure leaves through an
 * exception.
 */
#include "cli/init.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <string_view>
#include <system_error>

#include "cli/confirm.hpp"
#include "error.hpp"
#include "fs/copy_tree.hpp"
#include "fs/descriptor.hpp"
#include "fs/files.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace {

namespace stdfs = std::filesystem;
using fs::os_reason;

// One line per failed entry under a heading line; the paths' own line breaks must not start
// another.
std::string describe(const std::vector<fs::CopyFailure>& failures, const stdfs::path& path) {
    auto shown = [](std::string_view s) { return text::escape_controls(s, text::Lines::one); };
    std::string message = "Cannot copy the project template into " + shown(path.string()) + "; " +
                          std::to_string(failures.size()) +
                          (failures.size() == 1 ? " entry" : " entries") +
                          " failed (mend them and run init again):";
    for (const fs::CopyFailure& f : failures) {
        message += "\n  " + shown(f.source.string()) + " -> " + shown(f.destination.string()) +
                   ": " + shown(f.reason);
    }
    return message;
}

}  // namespace

stdfs::path get_template_dir() {
    return fs::data_dir() / "morvane" / "templates" / "project";
}

stdfs::path existing_project_folder(const stdfs::path& path_argument) {
    const stdfs::path path = fs::resolve(path_argument);
    if (!fs::exists(path))
        throw UsageError("Project path does not exist: " + path.string());
    return path;
}

void confirm_unless_empty(const stdfs::path& path, Question question) {
    std::error_code ec;
    // A failed open also gives the end iterator, so `empty` is true then too; it means something
    // only once `ec` has been tested below.
    const bool empty = stdfs::directory_iterator(path, ec) == stdfs::directory_iterator();
    if (ec)
        throw Error("Cannot list " + path.string() + ": " + ec.message());
    if (!empty && question == Question::ask)
        confirm(text::escape_controls(path.string(), text::Lines::one) +
                " is not empty. Continue?");
}

void make_target_folder(const stdfs::path& path) {
    const stdfs::path target = path / "target";
    // EEXIST counts as success, which lets init run again on a folder that already has target/.
    // The process umask narrows the 0777.
    if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST)
        throw Error("Cannot create " + target.string() + ": " + os_reason(errno));
}

void run_init(const stdfs::path& path_argument, Question question) {
    const stdfs::path path = existing_project_folder(path_argument);
    confirm_unless_empty(path, question);

    const stdfs::path template_dir = get_template_dir();
    if (!fs::exists(template_dir))
        throw Error("Template directory not found: " + template_dir.string());

    // The failed entries come back as one list and are reported together; throwing here keeps a
    // partial copy from being announced as initialized.
    if (const auto failures = fs::copy_tree(template_dir, path); !failures.empty())
        throw Error(describe(failures, path));

    make_target_folder(path);

    std::cout << "Initialized morvane project in "
              << text::escape_controls(path.string(), text::Lines::one) << '\n';
}

}  // namespace morvane::cli

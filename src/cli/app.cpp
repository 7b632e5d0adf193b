#include "cli/app.hpp"

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "cli/build.hpp"
#include "cli/check.hpp"
#include "cli/diff.hpp"
#include "cli/docs.hpp"
#include "cli/init.hpp"
#include "cli/validate.hpp"
#include "text/ascii.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace {

using Body = std::function<void(const std::filesystem::path&)>;

enum class PathArgument { required, defaults_to_current_folder };

void add_command(CLI::App& app, const std::string& name, const std::string& help, Body body,
                 PathArgument argument) {
    CLI::App* command = app.add_subcommand(name, help);
    auto path = std::make_shared<std::string>(".");
    if (argument == PathArgument::required) {
        command->add_option("path", *path, "The model file to check.")->required();
    } else {
        command->add_option("path", *path, "The project folder.")->capture_default_str();
    }
    command->callback([path, body = std::move(body)] { body(std::filesystem::path(*path)); });
}

std::string failure_message(const CLI::App* app, const CLI::Error& error) {
    // The message may quote an argument of the command line as typed.
    std::string message = "Error: " + text::escape_controls(error.what(), text::Lines::many) + "\n";
    if (app->get_help_ptr() != nullptr) {
        message += "Run with " + app->get_help_ptr()->get_name() + " for more information.\n";
    }
    return message;
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool is_yes(std::string_view answer) {
    const std::string lower = text::ascii_lower(trim(answer));
    return lower == "y" || lower == "yes";
}

}  // namespace

std::unique_ptr<CLI::App> make_app() {
    auto app = std::make_unique<CLI::App>("morvane CLI", "morvane");
    app->require_subcommand(0, 1);
    app->failure_message(failure_message);

    auto version = std::make_shared<bool>(false);
    app->add_flag("--version", *version, "Show the installed version.")->disable_flag_override();

    add_command(*app, "validate", "Validate a logical model YAML file.", run_validate,
                PathArgument::required);
    add_command(*app, "init", "Initialize a new morvane project directory.", run_init,
                PathArgument::defaults_to_current_folder);
    add_command(*app, "check", "Check a morvane project directory.", run_check,
                PathArgument::defaults_to_current_folder);
    add_command(*app, "build", "Build a morvane project directory.", run_build,
                PathArgument::defaults_to_current_folder);
    add_command(*app, "docs", "Generate HTML documentation for a morvane project.", run_docs,
                PathArgument::defaults_to_current_folder);

    CLI::App* diff = app->add_subcommand(
        "diff", "Write the migration scripts from an earlier project revision.");
    auto deployed = std::make_shared<std::string>();
    auto project = std::make_shared<std::string>(".");
    diff->add_option("old", *deployed, "The project folder of the deployed revision.")->required();
    diff->add_option("path", *project, "The project folder.")->capture_default_str();
    diff->callback([deployed, project] {
        run_diff(std::filesystem::path(*deployed), std::filesystem::path(*project));
    });

    // Runs once the whole command line is read and before the named command's callback.
    app->parse_complete_callback([self = app.get(), version] {
        if (*version) {
            std::cout << k_version_line << '\n';
            throw CLI::Success();
        }
        if (self->get_subcommands().empty())
            std::cout << self->help();
    });
    return app;
}

void confirm(std::string_view question) {
    confirm(question, std::cin, std::cout);
}

void confirm(std::string_view question, std::istream& in, std::ostream& out) {
    out << question << " [y/N]: " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
        // No answer was typed, so the cursor still stands after the question.
        out << '\n' << std::flush;
        throw Aborted{};
    }
    if (!is_yes(answer))
        throw Aborted{};
}

}  // namespace morvane::cli

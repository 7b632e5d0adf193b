/*
 * Turns the command line into calls of the run_ functions, and their outcome into an exit status.
 * make_app registers the commands and their options; the values live in shared pointers that the
 * callbacks hold too, so a callback reads what the parser has written, after make_app has
 * returned. The commands run inside parse, so the handlers in run see the parser's errors and the
 * commands' failures alike. The status is 0 for success, help or the version, 2 for a usage error,
 * and 1 for other failures or when the user stops the command.
 */
#include "cli/app.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/build.hpp"
#include "cli/check.hpp"
#include "cli/confirm.hpp"
#include "cli/diff.hpp"
#include "cli/docs.hpp"
#include "cli/import.hpp"
#include "cli/init.hpp"
#include "cli/validate.hpp"
#include "error.hpp"
#include "parallel/ordered.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace {

using Body = std::function<void(const std::filesystem::path&)>;

// Besides whether the path may be left out, this decides its help text: a required path is
// described as a model file, the other as a project folder.
enum class PathArgument { required, defaults_to_current_folder };

CLI::App* add_command(CLI::App& app, const std::string& name, const std::string& help, Body body,
                      PathArgument argument) {
    CLI::App* command = app.add_subcommand(name, help);
    // The option is bound to this string by reference, and the callback's copy of the pointer
    // keeps it alive. Its "." is also the default shown in the help.
    auto path = std::make_shared<std::string>(".");
    if (argument == PathArgument::required) {
        command->add_option("path", *path, "The model file to check.")->required();
    } else {
        command->add_option("path", *path, "The project folder.")->capture_default_str();
    }
    // Runs during the parse, once the path has its final value. The body must not be handed the
    // path any earlier.
    command->callback([path, body = std::move(body)] { body(std::filesystem::path(*path)); });
    return command;
}

// The option -j N / --jobs N of a command that works on several threads, into `jobs`, by default
// as many as the process may use, or `most` where more threads only contend.
void add_jobs_option(CLI::App& command, unsigned& jobs, unsigned most = 0) {
    // Sets the default before the option is bound, so a command line without -j leaves it as it
    // is. With 16 cores and a `most` of 8 the default is 8. The cap applies to the default alone:
    // -j 32 is still accepted.
    jobs = parallel::available_cores();
    if (most != 0)
        jobs = std::min(jobs, most);
    // The library's own range check would print its range as a 300-digit number.
    const CLI::Validator threads(
        [](const std::string& value) -> std::string {
            // The limit of four characters comes before std::stoul, so the conversion cannot
            // overflow, and the test for digits keeps it from throwing on other text. "9999"
            // passes here and is refused by the range below.
            const bool whole = !value.empty() && value.size() <= 4 &&
                               value.find_first_not_of("0123456789") == std::string::npos;
            if (whole && std::stoul(value) >= 1 && std::stoul(value) <= 1024)
                return {};
            // The library takes an empty string from a validator as acceptance and any other as
            // the error to show.
            return "'" + value + "' is not a number of threads: give a whole number from 1 to 1024";
        },
        "1-1024");
    command
        .add_option("-j,--jobs", jobs,
                    most == 0 ? std::string("Threads to work on; default: the cores it may use.")
                              : "Threads to work on; default: the cores it may use, at most " +
                                    std::to_string(most) + ".")
        ->check(threads);
}

using ParallelBody = std::function<void(const std::filesystem::path&, unsigned jobs)>;

// A project command that works on several threads.
CLI::App* add_parallel_command(CLI::App& app, const std::string& name, const std::string& help,
                               ParallelBody body) {
    // Shared with the callback because the option writes to it during the parse, long after this
    // function has returned. add_jobs_option gives it its default.
    auto jobs = std::make_shared<unsigned>();
    // Wraps the body to fit add_command, and reads the number of threads only when the command
    // runs.
    CLI::App* command = add_command(
        app, name, help, [jobs, body](const std::filesystem::path& p) { body(p, *jobs); },
        PathArgument::defaults_to_current_folder);
    add_jobs_option(*command, *jobs);
    return command;
}

void add_strict_flag(CLI::App& command, const std::shared_ptr<bool>& strict,
                     const std::string& help) {
    // Without disable_flag_override the library would also take a value, as in --strict=false. The
    // flag is meant to be given or left out.
    command.add_flag("--strict", *strict, help)->disable_flag_override();
}

std::string failure_message(const CLI::App* app, const CLI::Error& error) {
    // The message may quote an argument of the command line as typed.
    std::string message = "Error: " + text::escape_controls(error.what(), text::Lines::many) + "\n";
    // An app can be set up without a help flag, and the pointer is null then, so the hint is left
    // out.
    if (app->get_help_ptr() != nullptr) {
        message += "Run with " + app->get_help_ptr()->get_name() + " for more information.\n";
    }
    return message;
}

std::unique_ptr<CLI::App> make_app() {
    auto app = std::make_unique<CLI::App>("morvane CLI", "morvane");
    // Zero commands must be allowed, or --version alone would be refused. The callback at the end
    // of this function deals with a line that names none.
    app->require_subcommand(0, 1);
    app->failure_message(failure_message);

    auto version = std::make_shared<bool>(false);
    app->add_flag("--version", *version, "Show the installed version.")->disable_flag_override();

    add_command(*app, "validate", "Validate a logical model YAML file.", run_validate,
                PathArgument::required);
    auto yes = std::make_shared<bool>(false);
    CLI::App* init = add_command(
        *app, "init", "Initialize a new morvane project directory.",
        [yes](const std::filesystem::path& p) {
            // Dereferenced when the command runs; at the time of registration the flag would still
            // be false.
            run_init(p, *yes ? Question::answered_yes : Question::ask);
        },
        PathArgument::defaults_to_current_folder);
    init->add_flag("-y,--yes", *yes, "Go on in a folder that is not empty without asking.")
        ->disable_flag_override();
    CLI::App* import_command =
        app->add_subcommand("import", "Write a project from the tables of a PostgreSQL database.");
    auto connection = std::make_shared<std::string>();
    auto import_path = std::make_shared<std::string>(".");
    auto schema = std::make_shared<std::string>("public");
    auto import_yes = std::make_shared<bool>(false);
    import_command
        ->add_option("connection", *connection,
                     "A libpq connection string or URI: \"host=... dbname=...\" or "
                     "postgresql://user@host:5432/shop.")
        ->required();
    import_command->add_option("path", *import_path, "The project folder.")->capture_default_str();
    import_command->add_option("--schema", *schema, "The schema to import.")->capture_default_str();
    import_command
        ->add_flag("-y,--yes", *import_yes, "Go on in a folder that is not empty without asking.")
        ->disable_flag_override();
    auto import_jobs = std::make_shared<unsigned>();
    // Past 8 threads the tables' mapping and files only contend in the kernel, for the threads'
    // memory and the models folder's lock.
    add_jobs_option(*import_command, *import_jobs, 8);
    // The capture copies the shared pointers and not the values, so the callback sees what the
    // parser stored.
    import_command->callback([=] {
        run_import(*connection, std::filesystem::path(*import_path), *schema,
                   *import_yes ? Question::answered_yes : Question::ask, *import_jobs);
    });
    auto format = std::make_shared<std::string>("text");
    auto strict_check = std::make_shared<bool>(false);
    CLI::App* check =
        add_parallel_command(*app, "check", "Check a morvane project directory.",
                             [format, strict_check](const std::filesystem::path& p, unsigned jobs) {
                                 // Anything unknown would become text here, but the IsMember check
                                 // on the option refuses other words before the callback runs.
                                 const Format f = *format == "json"     ? Format::json
                                                  : *format == "sarif"  ? Format::sarif
                                                  : *format == "github" ? Format::github
                                                                        : Format::text;
                                 run_check(p, {jobs, f, *strict_check ? Strict::yes : Strict::no});
                             });
    check
        ->add_option("--format", *format,
                     "How to write the findings: text, json, sarif or github (workflow commands).")
        ->check(CLI::IsMember({"text", "json", "sarif", "github"}))
        ->capture_default_str();
    add_strict_flag(*check, strict_check, "Fail on warnings as on errors.");
    auto strict_build = std::make_shared<bool>(false);
    CLI::App* build =
        add_parallel_command(*app, "build", "Build a morvane project directory.",
                             [strict_build](const std::filesystem::path& p, unsigned jobs) {
                                 run_build(p, jobs, *strict_build ? Strict::yes : Strict::no);
                             });
    add_strict_flag(*build, strict_build, "Write nothing when check finds an error or a warning.");
    add_parallel_command(*app, "docs", "Generate HTML documentation for a morvane project.",
                         run_docs);

    CLI::App* diff = app->add_subcommand(
        "diff", "Write the migration scripts from an earlier project revision.");
    auto deployed = std::make_shared<std::string>();
    auto project = std::make_shared<std::string>(".");
    auto database = std::make_shared<std::string>();
    auto diff_schema = std::make_shared<std::string>("public");
    // Folders given without an option name fill OLD first and then the path. With "diff v1 v2", v1
    // is the deployed revision and v2 the project; with "diff v1" the project is the current
    // folder.
    CLI::Option* old = diff->add_option(
        "old", *deployed, "The project folder of the deployed revision; not with --database.");
    CLI::Option* path =
        diff->add_option("path", *project, "The project folder.")->capture_default_str();
    CLI::Option* live = diff->add_option(
        "--database", *database,
        "A PostgreSQL database to migrate in place of OLD's schema: a libpq connection string or "
        "URI.");
    // Tied to --database because only that branch of the callback reads the schema.
    diff->add_option("--schema", *diff_schema, "The schema of --database.")
        ->capture_default_str()
        ->needs(live);
    auto jobs = std::make_shared<unsigned>();
    add_jobs_option(*diff, *jobs);
    diff->callback([=] {
        // With --database, the one folder given is the project's.
        if (live->count() != 0 && path->count() != 0)
            throw CLI::ValidationError("--database", "give OLD or --database, not both");
        // A single folder has landed in `old` by position, so here it is read as the project:
        // "diff --database X shop" migrates X to the project in shop. With no folder it is the
        // current one. Two folders were refused above, since the first could only be a deployed
        // revision.
        if (live->count() != 0) {
            run_diff_database(*database, *diff_schema,
                              std::filesystem::path(old->count() != 0 ? *deployed : "."), *jobs);
        } else if (old->count() != 0) {
            run_diff(std::filesystem::path(*deployed), std::filesystem::path(*project), *jobs);
        } else {
            // Thrown as the parser's own error, so run ends with the status of a usage error.
            throw CLI::RequiredError("OLD or --database");
        }
    });

    // Runs once the whole command line is read and before the named command's callback.
    app->parse_complete_callback([self = app.get(), version] {
        if (*version) {
            std::cout << k_version_line << '\n';
            // Throwing ends the parse before a named command can run, and run turns this into
            // status 0.
            throw CLI::Success();
        }
        // With no command the help is printed and the parse returns normally, so the status is 0.
        if (self->get_subcommands().empty())
            std::cout << self->help();
    });
    return app;
}  // namespace

}  // namespace

void print_error(const Error& error) {
    // A message may span lines (the failed entries of init), but what it quotes from names and
    // files must not reach the terminal as control sequences.
    std::cerr << "Error: " << text::escape_controls(format_error(error), text::Lines::many) << '\n';
}

int run(int argc, char** argv) {
    auto app = make_app();
    // Handlers are tried in order, so the one for std::exception must stay last. CLI::ParseError
    // derives from it too: caught there, a call for help would be printed as an error and end with
    // status 1.
    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Success and a call for help end the run well; every other one is a usage error.
        return app->exit(e) == 0 ? 0 : 2;
    } catch (const Aborted& e) {
        // The user's own answer: nothing failed, so no "Error: " in front.
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const UsageError& e) {
        print_error(e);
        return 2;
    } catch (const Error& e) {
        print_error(e);
        return 1;
    } catch (const std::exception& e) {
        // A fault of the program itself (out of memory, a library's own exception) still ends
        // with a message and a failure status instead of an abort.
        print_error(Error(e.what()));
        return 1;
    }
    return 0;
}

}  // namespace morvane::cli

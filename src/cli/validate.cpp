#include "cli/validate.hpp"

#include <iostream>
#include <string>

#include "error.hpp"
#include "fs/files.hpp"
#include "parser/model_parser.hpp"
#include "text/terminal.hpp"

namespace morvane::cli {

namespace {

constexpr std::string_view k_usage =
    "Please specify the path, for example: morvane validate models/customer.yaml";

void print_line(const std::string& line) {
    // Flushed line by line so that a failing standard output is noticed here, inside the guard.
    std::cout << line << '\n' << std::flush;
    if (!std::cout)
        throw Error("Cannot write to standard output.");
}

}  // namespace

void run_validate(const std::filesystem::path& path) {
    // The usage line stays as callers know it; the failure follows on a line of its own, so that
    // the user learns what is wrong with the file and where.
    const auto usage = [](std::string_view cause) {
        return UsageError(std::string(k_usage) + "\nCause: " + std::string(cause));
    };
    try {
        const std::string file = path.string();
        const std::string text = fs::read_text(path);
        const parser::LogicalModel model = in_file(file, [&] { return parser::parse_text(text); });
        print_line("Validated model: " +
                   text::escape_controls(model.entity_name, text::Lines::one));
        print_line("Attributes: " + std::to_string(model.attributes.size()));
    } catch (const Error& e) {
        throw usage(format_error(e));
    } catch (const std::exception& e) {
        throw usage(e.what());
    } catch (...) {
        throw usage("an unexpected failure");
    }
}

}  // namespace morvane::cli

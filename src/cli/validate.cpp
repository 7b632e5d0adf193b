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
    try {
        const std::string text = fs::read_text(path);
        const parser::LogicalModel model = parser::ModelParser().parse_text(text);
        print_line("Validated model: " +
                   text::escape_controls(model.entity_name, text::Lines::one));
        print_line("Attributes: " + std::to_string(model.attributes.size()));
    } catch (...) {
        // Whatever went wrong, the user is pointed at the form of the command, not at the cause.
        throw UsageError(std::string(k_usage));
    }
}

}  // namespace morvane::cli

#include <csignal>
#include <exception>
#include <iostream>
#include <string_view>

#include "cli/app.hpp"
#include "error.hpp"
#include "text/terminal.hpp"

namespace {

// A message may span lines (the failed entries of init), but what it quotes from names and files
// must not reach the terminal as control sequences.
void print_error(std::string_view message) {
    std::cerr << "Error: " << morvane::text::escape_controls(message, morvane::text::Lines::many)
              << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    // Over the file-size limit (ulimit -f) a write then fails with EFBIG and is reported like any
    // other failed write, the old file intact, instead of the signal killing the run silently.
    std::signal(SIGXFSZ, SIG_IGN);

    auto app = morvane::cli::make_app();
    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Success and a call for help end the run well; every other one is a usage error.
        return app->exit(e) == 0 ? 0 : 2;
    } catch (const morvane::cli::Aborted&) {
        std::cerr << "Aborted!\n";
        return 1;
    } catch (const morvane::UsageError& e) {
        print_error(e.what());
        return 2;
    } catch (const morvane::Error& e) {
        print_error(e.what());
        return 1;
    } catch (const std::exception& e) {
        // A fault of the program itself (out of memory, a library's own exception) still ends
        // with a message and a failure status instead of an abort.
        print_error(e.what());
        return 1;
    }
    return 0;
}

#pragma once

#include <string_view>

#include "cli/version.hpp"
#include "error.hpp"

namespace morvane::cli {

// Runs the command line: --version, help when no command is named, and the commands validate,
// init, check, build, docs and diff, of which it runs at most one, once the command line has been
// read whole: a usage error of the command line stops the run before anything runs, and --version
// ends it before the named command runs. Returns the exit status: 0, 1 when the command failed
// (its Error shown on standard error by print_error, Aborted as "Aborted!"), 2 for a usage error
// (the command line's own, with a hint, or a command's UsageError). The only file that sees the
// command-line library.
int run(int argc, char** argv);

// Prints a failure on standard error, one for each that a command reports: "Error: " and
// format_error's form, with control characters escaped and line breaks kept.
void print_error(const Error& error);

}  // namespace morvane::cli

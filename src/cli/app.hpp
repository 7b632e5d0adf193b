#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

#include <CLI/CLI.hpp>

namespace morvane::cli {

inline constexpr std::string_view k_version_line = "morvane 0.1.1";

// The application: --version, help when no command is named, and the commands validate, init,
// check, build, docs and diff. Parsing runs at most one command, from within App::parse, after
// the command line has been read whole: a usage error of the command line stops the run before
// anything runs, and --version ends it (by throwing CLI::Success) before the named command runs.
// The app's own usage errors are shown by App::exit as "Error: <message>" and a hint, on standard
// error.
std::unique_ptr<CLI::App> make_app();

// Thrown by confirm on any answer but yes. main shows "Aborted!" on standard error and ends with a
// failure status, so a command that asks does nothing more.
struct Aborted {};

// Asks `question` + " [y/N]: " on standard output and reads one line of standard input; "y" or
// "yes" in any case, surrounding blanks ignored, goes on; anything else or the end of input throws
// Aborted.
void confirm(std::string_view question);
void confirm(std::string_view question, std::istream& in, std::ostream& out);

}  // namespace morvane::cli

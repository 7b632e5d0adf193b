#pragma once

#include <memory>
#include <string_view>

#include <CLI/CLI.hpp>

namespace morvane::cli {

inline constexpr std::string_view k_version_line = "morvane 0.1.1";

// The application: --version, help when no command is named, and the four commands.
std::unique_ptr<CLI::App> make_app();

// Asks `question` + " [y/N]: " on standard output and reads one line of standard input; "y" or
// "yes" in any case goes on, anything else or the end of input throws Aborted.
void confirm(std::string_view question);

}  // namespace morvane::cli

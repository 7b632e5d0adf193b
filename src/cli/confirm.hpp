#pragma once

#include <iosfwd>
#include <string_view>

namespace morvane::cli {

// Thrown by confirm on any answer but yes. cli::run shows "Aborted!" on standard error and ends
// with a failure status, so a command that asks does nothing more.
struct Aborted {};

// Asks `question` + " [y/N]: " on standard output and reads one line of standard input; "y" or
// "yes" in any case, surrounding blanks ignored, goes on; anything else or the end of input throws
// Aborted.
void confirm(std::string_view question);
void confirm(std::string_view question, std::istream& in, std::ostream& out);

}  // namespace morvane::cli

#pragma once

#include <iosfwd>
#include <string_view>

#include "error.hpp"

namespace morvane::cli {

// Thrown by confirm on any answer but yes: an Error like any other, so that the command does
// nothing more and ends with a failure status, and cli::run shows its message "Aborted!" alone.
struct Aborted : Error {
    Aborted() : Error("Aborted!") {}
};

// Asks `question` + " [y/N]: " on standard output and reads one line of standard input; "y" or
// "yes" in any case, surrounding blanks ignored, goes on; anything else or the end of input throws
// Aborted.
void confirm(std::string_view question);
void confirm(std::string_view question, std::istream& in, std::ostream& out);

}  // namespace morvane::cli

#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace morvane {

// A failure: the command ends with this message and a failure status. The place it concerns is
// kept in fields, never in the message, and formatted where the error is printed.
struct Error : std::runtime_error {
    explicit Error(const std::string& message, std::string file = {}, std::size_t line = 0,
                   std::size_t column = 0)
        : std::runtime_error(message), file(std::move(file)), line(line), column(column) {}

    std::string file;        // the file it concerns, as messages name it; empty for none
    std::size_t line = 0;    // 1-based; 0 when it concerns the file as a whole
    std::size_t column = 0;  // 1-based; 0 with line 0
};

// A usage error: the user named something wrong on the command line (a path, a dialect).
struct UsageError : Error {
    using Error::Error;
};

// The one printed form of an error, the compilers' "<file>:<line>:<column>: <message>"; a part
// that the error lacks is left out with its separator ("<file>: <message>", "<message>").
std::string format_error(const Error& error);

// Runs `read`, which works on the text of `file`; an Error it throws that names no file yet is
// given `file` and goes on up, its message and place unchanged.
template <class Read>
decltype(auto) in_file(std::string_view file, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (Error& e) {
        if (e.file.empty())
            e.file = file;
        throw;
    }
}

}  // namespace morvane

/*
 * Joins an error's place fields and message into one string.
 */
#include "error.hpp"

namespace morvane {

std::string format_error(const Error& error) {
    std::string out = error.file;
    if (error.line != 0) {
        if (!out.empty())
            out += ':';
        out += std::to_string(error.line) + ':' + std::to_string(error.column);
    }
    if (!out.empty())
        out += ": ";
    out += error.what();
    return out;
}

}  // namespace morvane

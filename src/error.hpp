#pragma once

#include <stdexcept>

namespace morvane {

// A failure: the command ends with this message and a failure status.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A usage error: the user named something wrong on the command line (a path, a dialect).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace morvane

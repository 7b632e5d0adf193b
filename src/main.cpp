#include <csignal>

#include "cli/app.hpp"

int main(int argc, char** argv) {
    // Over the file-size limit (ulimit -f) a write then fails with EFBIG and is reported like any
    // other failed write, the old file intact, instead of the signal killing the run silently.
    std::signal(SIGXFSZ, SIG_IGN);
    return morvane::cli::run(argc, argv);
}

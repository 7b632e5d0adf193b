// Runs a command and prints, per run, its wall-clock time in seconds, its peak resident memory in
// KiB, and its user and system CPU time in seconds ("0.123456 10240 0.100000 0.020000"), measured
// with a monotonic clock and the child's own resource usage.
// Its standard output is discarded; its standard error is shown only when it fails.
//
//   morvane_benchrun [--runs R] -- PROGRAM [ARGS...]
//
// Exits 3 when a run fails, after printing the status and the end of the run's standard error.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void show_tail(int fd) {
    off_t size = lseek(fd, 0, SEEK_END);
    off_t from = size > 4000 ? size - 4000 : 0;
    lseek(fd, from, SEEK_SET);
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        fwrite(buf, 1, static_cast<std::size_t>(n), stderr);
    }
}

// Returns 0 on success, else prints why and returns 3.
int run_once(char** command) {
    char err_name[] = "/tmp/morvane-benchrun-XXXXXX";
    int err_fd = mkstemp(err_name);
    if (err_fd < 0) {
        perror("morvane_benchrun: mkstemp");
        return 3;
    }
    unlink(err_name);

    double start = now();
    pid_t pid = fork();
    if (pid < 0) {
        perror("morvane_benchrun: fork");
        return 3;
    }
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execvp(command[0], command);
        std::fprintf(stderr, "cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            perror("morvane_benchrun: wait4");
            return 3;
        }
    }
    double elapsed = now() - start;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        auto seconds = [](const timeval& tv) {
            return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
        };
        std::printf("%.6f %ld %.6f %.6f\n", elapsed, usage.ru_maxrss, seconds(usage.ru_utime),
                    seconds(usage.ru_stime));
        std::fflush(stdout);
        close(err_fd);
        return 0;
    }
    show_tail(err_fd);
    close(err_fd);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "morvane_benchrun: %s was killed by signal %d after %.1f s\n",
                     command[0], WTERMSIG(status), elapsed);
    } else {
        std::fprintf(stderr, "morvane_benchrun: %s exited with status %d after %.1f s\n",
                     command[0], WEXITSTATUS(status), elapsed);
    }
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1;
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::strtol(argv[++i], nullptr, 10);
        } else {
            i = argc;
        }
    }
    if (i >= argc || runs < 1) {
        std::fputs("Usage: morvane_benchrun [--runs R] -- PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    for (long r = 0; r < runs; ++r) {
        if (int rc = run_once(argv + i)) {
            return rc;
        }
    }
    return 0;
}

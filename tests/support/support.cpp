/*
 * Gives the tests a temporary folder, file helpers, a sample project on disk and a way to run the
 * program as a child process. A run forks, sets up pipes, limits and capabilities in the child and
 * then executes the binary; the parent writes the input, collects both outputs until they close
 * and only then takes the exit status. A project keeps its files in a folder "shop" inside its own
 * temporary folder, which is deleted with its contents when that object is destroyed.
 */
#include "support/support.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvane::testing {

TempDir::TempDir() {
    std::string pattern = (stdfs::temp_directory_path() / "morvane-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so `pattern` must be writable and holds
    // the real path only after the call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // Each filesystem call below takes this error code, so that a failed cleanup doesn't throw out
    // of the destructor.
    std::error_code ec;
    // Tests may leave folders without write or execute permission behind; open them up first.
    for (auto it = stdfs::recursive_directory_iterator(m_path, ec);
         !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped because changing permissions follows them and could reach a folder
        // outside the tree. The change comes before the iterator moves on, as that is when it
        // enters the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
        }
    }
    stdfs::remove_all(m_path, ec);
}

stdfs::path TempDir::write(const stdfs::path& relative, std::string_view content) const {
    stdfs::path target = m_path / relative;
    stdfs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return target;
}

std::string read_file(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program in `cwd` and returns its outputs and exit status. A setup step or exec that
// fails in the child shows up as status 127; a child ended by a signal, such as the alarm's, gives
// -1.
RunResult run_morvane(const std::vector<std::string>& args, const stdfs::path& cwd,
                      std::string_view input, const RunOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The originals must go once they are duplicated: a child that kept the write end of its
        // own input would never see that input end.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        if (options.file_size_limit != 0) {
            const rlimit limit{options.file_size_limit, options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        if (options.open_files_limit != 0) {
            const rlimit limit{options.open_files_limit, options.open_files_limit};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(127);
        }
        // Root passes permission checks through these two capabilities. Dropping them from the
        // bounding set keeps exec from granting them again, so it has to happen before execv.
        if (options.permissions_hold && geteuid() == 0) {
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
                if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
                    _exit(127);
            }
        }
        // What the program does with this signal is its own; the test runner may ignore it.
        signal(SIGXFSZ, SIG_DFL);
        // The alarm outlives exec, and its signal ends the program.
        alarm(options.timeout_seconds);
        std::vector<char*> argv;
        std::string binary = options.program.empty() ? MORVANE_BINARY : options.program.string();
        argv.push_back(binary.data());
        // execv wants writable strings. The copy is complete before any pointer into it is taken,
        // and it lives until the exec.
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stream buffers that the
        // child inherited from the test runner.
        _exit(127);
    }
    // Without closing these write ends here, the reads below would never report the end of the
    // output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // The child may exit without reading its input; a write to a closed pipe must not kill us.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = ::write(in_pipe[1], input.data() + written, input.size() - written);
        // A child that has stopped reading makes the write fail; the rest of the input is dropped
        // and its output is still collected.
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // Closing the pipe is what tells the child that its input has ended.
    close(in_pipe[1]);

    RunResult result;
    // Both outputs are watched together, since a child blocked on a full error pipe would never
    // finish the output that a plain read was waiting for.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left to read may report POLLHUP alone, and it still needs
            // the read that returns 0 and closes it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> list_tree(const stdfs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
        // Lexical, so that a link is listed under its own name, not where it leads.
        std::string rel = entry.path().lexically_relative(root).string();
        // is_directory follows links, so a link to a folder needs the second test to be listed
        // without a slash.
        if (entry.is_directory() && !entry.is_symlink())
            rel += '/';
        entries.push_back(rel);
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(entries.begin(), entries.end());
    return entries;
}

Project::Project(std::string_view config, const Files& files) {
    // Canonical, so that `root` has no links in it even when the system's temporary folder is
    // reached through one.
    root = stdfs::canonical(tmp.path()) / "shop";
    tmp.write("shop/morvane.yml", config);
    for (const auto& [path, content] : files)
        write(path, content);
}

void Project::write(const std::string& path, std::string_view content) const {
    tmp.write(stdfs::path("shop") / path, content);
}

// Lists what a build left, relative to the target folder and without the build record. A missing
// folder gives an empty list, the same as an empty one.
std::vector<std::string> Project::target() const {
    if (!stdfs::exists(root / "target"))
        return {};
    std::vector<std::string> entries = list_tree(root / "target");
    std::erase(entries, std::string(k_build_record));
    return entries;
}

}  // namespace morvane::testing

#include "fs/temporary_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <utility>

#include "fs/files.hpp"

namespace morvane::fs {

namespace {

// Files of open_unnamed not yet closed.
std::atomic<long> g_unnamed_open{0};

// A file without a name in `folder`, which commit() links in place of a target that did not
// exist: one change to the folder instead of two (making a named file, then renaming it), and a
// killed run leaves nothing behind. A build of 10,000 entities into an empty folder took 3.0 s
// with named temporary files and 2.5 s with these (medians of 9 runs on 15 threads). -1 where
// the file system or kernel makes no such files, /proc (through which it is linked) is missing,
// or a quarter of the descriptors that the process may open are taken by such files already,
// since each stays open until it is linked; a named temporary file is made instead.
int open_unnamed(const stdfs::path& folder) {
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    static const long most = [] {
        struct rlimit limit {};
        return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<long>(limit.rlim_cur / 4)
                                                       : 64L;
    }();
    if (!proc)
        return -1;
    if (g_unnamed_open.fetch_add(1) >= most) {
        g_unnamed_open.fetch_sub(1);
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        g_unnamed_open.fetch_sub(1);
    return fd;
}

int close_unnamed(int fd) {
    g_unnamed_open.fetch_sub(1);
    return ::close(fd);
}

// Gives the file of open_unnamed `fd` the name `path`; errno when that fails, else 0.
int link_unnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                            : errno;
}

// A name that temporary_template gives in `folder`, not taken when made.
std::string temporary_name(const stdfs::path& folder) {
    static constexpr std::string_view k_letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name = temporary_template(folder);
    std::uniform_int_distribution<std::size_t> pick(0, k_letters.size() - 1);
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = k_letters[pick(random)];
    return name;
}

}  // namespace

TemporaryFile::TemporaryFile(stdfs::path target) : m_target(std::move(target)) {}

TemporaryFile::~TemporaryFile() {
    abandon();
}

int TemporaryFile::create() {
    abandon();
    const stdfs::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
    struct stat existing {};
    if (::lstat(m_target.c_str(), &existing) != 0 && (m_fd = open_unnamed(folder)) >= 0) {
        m_unnamed = true;
        return 0;
    }
    std::string temp = temporary_template(folder);
    m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        return errno;
    m_temp = std::move(temp);
    return 0;
}

int TemporaryFile::write(std::string_view bytes) {
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int TemporaryFile::close() {
    // A file without a name stays open until commit() links it.
    if (m_fd < 0 || m_unnamed)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result != 0 ? errno : 0;
}

int TemporaryFile::commit() {
    if (m_unnamed)
        return link_into_place();
    if (const int error = close())
        return error;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return errno;
    m_temp.clear();
    return 0;
}

int TemporaryFile::link_into_place() {
    // The name may have been taken since create() looked; it is then replaced through a named
    // temporary file, as an existing target is.
    if (const int error = link_unnamed(m_fd, m_target.native())) {
        if (error != EEXIST)
            return error;
        const stdfs::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
        for (;;) {
            std::string temp = temporary_name(folder);
            const int taken = link_unnamed(m_fd, temp);
            if (taken == 0) {
                m_temp = std::move(temp);
                break;
            }
            if (taken != EEXIST)
                return taken;
        }
    }
    const int closed = close_unnamed(m_fd);
    m_fd = -1;
    m_unnamed = false;
    if (closed != 0) {
        const int error = errno;
        // The target did not exist before.
        if (m_temp.empty())
            ::unlink(m_target.c_str());
        return error;
    }
    if (!m_temp.empty() && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return errno;
    m_temp.clear();
    return 0;
}

void TemporaryFile::abandon() {
    if (m_fd >= 0)
        m_unnamed ? close_unnamed(m_fd) : ::close(m_fd);
    m_fd = -1;
    m_unnamed = false;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

}  // namespace morvane::fs

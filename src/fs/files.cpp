#include "fs/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/descriptor.hpp"
#include "text/utf8.hpp"

namespace morvane::fs {

namespace {

[[noreturn]] void fail_read(const stdfs::path& path, const std::string& reason) {
    throw Error("Cannot read " + path.string() + ": " + reason);
}

[[noreturn]] void fail_read(const stdfs::path& path, int error) {
    fail_read(path, os_reason(error));
}

[[noreturn]] void fail_too_large(const stdfs::path& path) {
    fail_read(path, "it is larger than " + std::to_string(k_max_read_size >> 20) +
                        " MiB, the limit for a file that morvane reads");
}

// Why an entry that is neither a regular file nor a folder cannot be read.
std::string not_a_file(const struct stat& info) {
    if (S_ISFIFO(info.st_mode))
        return "it is a FIFO, not a file";
    if (S_ISCHR(info.st_mode))
        return "it is a character device, not a file";
    if (S_ISBLK(info.st_mode))
        return "it is a block device, not a file";
    if (S_ISSOCK(info.st_mode))
        return "it is a socket, not a file";
    return "it is not a regular file";
}

void check_regular(const stdfs::path& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        fail_read(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        fail_read(path, not_a_file(info));
}

void check_readable(const stdfs::path& path, const struct stat& info) {
    check_regular(path, info);
    if (static_cast<std::uintmax_t>(info.st_size) > k_max_read_size)
        fail_too_large(path);
}

// Opens `path` for reading and has `check` look at what was opened before a byte is read: one
// look, at the open file, so that what is read is what was looked at. The open itself neither
// waits nor acts on a terminal: O_NONBLOCK lets a FIFO without a writer open at once (a regular
// file ignores it), O_NOCTTY keeps a terminal from becoming the process's own.
Descriptor open_checked(const stdfs::path& path, struct stat& info,
                        void (*check)(const stdfs::path&, const struct stat&)) {
    Descriptor fd =
        Descriptor::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, Hold::brief);
    if (fd.get() < 0) {
        // A socket, for one, cannot be opened at all: say what stands there rather than why.
        const int error = fd.error();
        if (::stat(path.c_str(), &info) == 0)
            check(path, info);
        fail_read(path, error);
    }
    if (::fstat(fd.get(), &info) != 0)
        fail_read(path, errno);
    check(path, info);
    return fd;
}

}  // namespace

std::string read_bytes(const stdfs::path& path, std::size_t limit) {
    struct stat info {};
    Descriptor fd = open_checked(path, info, check_regular);
    std::string bytes(std::min(static_cast<std::size_t>(info.st_size), limit), '\0');
    std::size_t length = 0;
    while (length < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + length, bytes.size() - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail_read(path, errno);
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    bytes.resize(length);
    return bytes;
}

std::string read_text(const stdfs::path& path) {
    struct stat info {};
    Descriptor fd = open_checked(path, info, check_readable);

    // Read straight into the text. A regular file hands over all that is asked for unless its
    // end comes first, so a short read ends it without a second call; asking for one byte more
    // than its size still reads a file that grew meanwhile whole, up to the limit.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        if (length == bytes.size()) {
            if (length > k_max_read_size)
                fail_too_large(path);
            bytes.resize(std::min<std::size_t>(std::max<std::size_t>(length * 2, 65536),
                                               k_max_read_size + 1));
        }
        const std::size_t wanted = bytes.size() - length;
        const ssize_t n = ::read(fd.get(), bytes.data() + length, wanted);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail_read(path, errno);
        }
        length += static_cast<std::size_t>(n);
        if (n == 0 || static_cast<std::size_t>(n) < wanted)
            break;
    }
    if (length > k_max_read_size)
        fail_too_large(path);
    bytes.resize(length);
    fd.close();
    text::check_utf8(bytes, path.string());
    return bytes;
}

void write_text(const stdfs::path& path, std::string_view text) {
    if (!holds_text(path, text))
        AtomicFile(path, text).commit();
}

stdfs::path resolve(const stdfs::path& path) {
    std::error_code ec;
    // An empty path names the current folder, as "." does.
    const stdfs::path absolute = stdfs::absolute(path.empty() ? stdfs::path(".") : path, ec);
    if (ec)
        throw Error("Cannot resolve " + path.string() + ": " + ec.message());

    // Walk one part at a time: a part that exists is resolved with its links, so a later ".."
    // climbs from where a link really leads; a missing part is kept as written.
    stdfs::path current = absolute.root_path();
    for (const stdfs::path& part : absolute.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current = current.parent_path();
            continue;
        }
        stdfs::path next = current / part;
        if (stdfs::exists(next, ec)) {
            stdfs::path real = stdfs::canonical(next, ec);
            if (!ec)
                next = std::move(real);
        }
        current = std::move(next);
    }
    return current;
}

bool is_within(const stdfs::path& path, const stdfs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

bool exists(const stdfs::path& path) {
    std::error_code ec;
    return stdfs::exists(path, ec);
}

bool present(const stdfs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    fail_read(path, errno);
}

stdfs::path data_dir() {
    std::error_code ec;
    const stdfs::path program = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw Error("Cannot find the program's own folder: " + ec.message());
    return program.parent_path().parent_path() / "share";
}

}  // namespace morvane::fs

#include "fs/atomic_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "error.hpp"

namespace morvane::fs {

namespace stdfs = std::filesystem;

namespace {

constexpr std::string_view k_temporary_prefix = ".morvane-tmp-";

[[noreturn]] void fail_write(const stdfs::path& path, const std::string& reason) {
    throw Error("Cannot write " + path.string() + ": " + reason);
}

// Why `folder`, which mkdir found taken, cannot hold files; empty when it is a folder.
std::string not_a_folder(const stdfs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? "" : os_reason(ENOTDIR);
    const int error = errno;
    std::error_code ec;
    if (error == ENOENT && stdfs::is_symlink(stdfs::symlink_status(folder, ec))) {
        const stdfs::path leads_to = stdfs::read_symlink(folder, ec);
        if (!ec)
            return folder.string() + " is a link to " + leads_to.string() +
                   ", which does not exist";
    }
    return os_reason(error);
}

// Makes `folder` and its missing parents; returns why that failed, or "" when it did not.
std::string make_folders(const stdfs::path& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0)
        return "";
    int error = errno;
    if (error == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
        if (std::string why = make_folders(folder.parent_path()); !why.empty())
            return why;
        if (::mkdir(folder.c_str(), 0777) == 0)
            return "";
        error = errno;
    }
    return error == EEXIST ? not_a_folder(folder) : os_reason(error);
}

// Field 22 of a /proc/<pid>/stat, the process's start time in clock ticks since the machine
// started; nullopt when it cannot be read, with the errno in `error`.
std::optional<std::uint64_t> start_time(const std::string& stat_path, int& error) {
    Descriptor fd = Descriptor::open(stat_path.c_str(), O_RDONLY | O_CLOEXEC, Hold::brief);
    if (fd.get() < 0) {
        error = fd.error();
        return std::nullopt;
    }
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? errno : 0;
    if (n <= 0)
        return std::nullopt;
    // The command name in parentheses may hold spaces and parentheses; the fields after it do
    // not. Field 3 comes first after it.
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::size_t at = close + 1;
    for (int field = 3; field < 22; ++field) {
        at = text.find(' ', at + 1);
        if (at == std::string_view::npos)
            return std::nullopt;
    }
    std::uint64_t start = 0;
    const auto [end, ec] = std::from_chars(text.data() + at + 1, text.data() + text.size(), start);
    if (ec != std::errc())
        return std::nullopt;
    return start;
}

// This process's start time; 0 when /proc cannot tell it.
std::uint64_t own_start_time() {
    static const std::uint64_t start = [] {
        int error = 0;
        return start_time("/proc/self/stat", error).value_or(0);
    }();
    return start;
}

struct Owner {
    std::uint64_t pid = 0;
    std::uint64_t start = 0;
};

// The process that temporary_path gave `name` to; nullopt when it is no such name.
std::optional<Owner> owner_of(std::string_view name) {
    if (!name.starts_with(k_temporary_prefix))
        return std::nullopt;
    name.remove_prefix(k_temporary_prefix.size());
    std::uint64_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Digits only: from_chars would take a sign.
        const std::size_t digits =
            std::find_if(name.begin(), name.end(), [](char c) { return c < '0' || c > '9'; }) -
            name.begin();
        if (digits == 0 ||
            std::from_chars(name.data(), name.data() + digits, numbers[i]).ec != std::errc())
            return std::nullopt;
        name.remove_prefix(digits);
        if (i < 2) {
            if (!name.starts_with('-'))
                return std::nullopt;
            name.remove_prefix(1);
        }
    }
    if (!name.empty())
        return std::nullopt;
    return Owner{numbers[0], numbers[1]};
}

// Whether the process that made a temporary file has ended: no process of its id runs, or the
// one that does started at another time (the id was given again).
bool has_ended(const Owner& owner) {
    if (own_start_time() == 0)
        return false;
    int error = 0;
    const std::optional<std::uint64_t> start =
        start_time("/proc/" + std::to_string(owner.pid) + "/stat", error);
    if (!start)
        return error == ENOENT || error == ESRCH;
    return *start != owner.start;
}

// Makes a new temporary file in `folder` with the permission bits `mode` (less the umask) and
// sets `name` to its path.
Descriptor open_temporary(const stdfs::path& folder, int flags, Hold hold, std::string& name,
                          mode_t mode = 0600) {
    for (;;) {
        name = temporary_path(folder).native();
        Descriptor fd =
            Descriptor::open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, hold, mode);
        // A name taken already was left by a process of the same id and start time that ran in
        // another process namespace; the next number is free.
        if (fd.get() >= 0 || fd.error() != EEXIST) {
            if (fd.get() < 0)
                name.clear();
            return fd;
        }
    }
}

// Appends `text` to `buffer`, which never holds more than `most` bytes: its memory grows as a
// string's does, doubling, but to `most` at the last step rather than to nearly twice that.
void gather(std::string& buffer, std::string_view text, std::size_t most) {
    const std::size_t wanted = buffer.size() + text.size();
    if (wanted <= buffer.capacity()) {
        buffer += text;
        return;
    }
    std::size_t grown = std::max(wanted, 2 * buffer.capacity());
    // A string grows at least twofold each time, so the step to `most` must come from at most
    // half of it.
    if (2 * grown > most)
        grown = most;
    buffer.reserve(grown);
    buffer += text;
}

int write_all_to(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

// Compares the regular file at a path (a link there counts as no file) with a text given piece
// by piece. A file that cannot be read compares as different.
class Comparison {
  public:
    // With `size`, a file of another size is different from the start, and is not read.
    Comparison(const stdfs::path& path, Hold hold, std::optional<std::uintmax_t> size = {}) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0)
            start(path, info, hold, size);
    }
    // The same for a path whose lstat() is `info`.
    Comparison(const stdfs::path& path, const struct stat& info, Hold hold,
               std::optional<std::uintmax_t> size) {
        start(path, info, hold, size);
    }

    // Compares the next bytes of the file with `bytes`.
    void feed(std::string_view bytes) {
        char buffer[65536];
        while (m_fd.get() >= 0 && !bytes.empty()) {
            const std::size_t wanted = std::min(bytes.size(), sizeof buffer);
            const ssize_t n = ::pread(m_fd.get(), buffer, wanted, static_cast<off_t>(m_compared));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || std::memcmp(buffer, bytes.data(), static_cast<std::size_t>(n)) != 0) {
                m_fd.close();
                return;
            }
            m_compared += static_cast<std::size_t>(n);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Compares the next bytes of the file with `size` bytes of the open file `source` from
    // `offset` on. Bytes that lie at the same place of the same file are equal unread, which
    // makes a rebuild that copies most of an install script from itself cheap to compare.
    void feed_from(int source, std::uint64_t offset, std::uint64_t size) {
        if (m_fd.get() < 0 || size == 0)
            return;
        struct stat info {};
        if (offset == m_compared && ::fstat(source, &info) == 0 && info.st_dev == m_dev &&
            info.st_ino == m_inode && size <= m_size - m_compared) {
            m_compared += size;
            return;
        }
        char buffer[65536];
        while (m_fd.get() >= 0 && size > 0) {
            const std::size_t wanted = std::min<std::uint64_t>(size, sizeof buffer);
            const ssize_t n = ::pread(source, buffer, wanted, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_fd.close();
                return;
            }
            feed({buffer, static_cast<std::size_t>(n)});
            offset += static_cast<std::uint64_t>(n);
            size -= static_cast<std::uint64_t>(n);
        }
    }

    // Whether the bytes fed so far differ from the file's already.
    bool differs() const { return m_fd.get() < 0; }

    // Whether the bytes fed so far are the whole file.
    bool matches_whole() const { return m_fd.get() >= 0 && m_compared == m_size; }

  private:
    void start(const stdfs::path& path, const struct stat& info, Hold hold,
               std::optional<std::uintmax_t> size) {
        if (!S_ISREG(info.st_mode))
            return;
        if (size && static_cast<std::uintmax_t>(info.st_size) != *size)
            return;
        m_fd = Descriptor::open(path.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, hold);
        m_size = static_cast<std::uintmax_t>(info.st_size);
        m_dev = info.st_dev;
        m_inode = info.st_ino;
    }

    Descriptor m_fd;
    std::uintmax_t m_size = 0;
    std::uintmax_t m_compared = 0;
    dev_t m_dev = 0;
    ino_t m_inode = 0;
};

bool holds_text(const stdfs::path& path, std::string_view text) {
    Comparison same(path, Hold::brief, text.size());
    same.feed(text);
    return same.matches_whole();
}

AtomicFile::AtomicFile(stdfs::path path, Compare compare) : m_path(std::move(path)) {
    if (compare == Compare::yes)
        m_same = std::make_unique<Comparison>(m_path, Hold::lasting);
    create(Hold::lasting, Folders::make, kept_mode(m_path));
}

AtomicFile::AtomicFile(stdfs::path path, std::string_view text) : m_path(std::move(path)) {
    create(Hold::brief, Folders::make, kept_mode(m_path));
    write_all(text);
    close();
}

ReadyFile AtomicFile::ready(stdfs::path path, std::string_view text) {
    // One look at the path tells both whether it holds the text and which bits a new file keeps.
    struct stat info {};
    std::optional<mode_t> kept;
    if (::lstat(path.c_str(), &info) == 0) {
        if (Comparison same(path, info, Hold::brief, text.size()); S_ISREG(info.st_mode)) {
            same.feed(text);
            if (same.matches_whole())
                return {ReadyFile::State::same, std::nullopt};
            kept = static_cast<mode_t>(info.st_mode & 07777);
        } else if (S_ISLNK(info.st_mode)) {
            kept = kept_mode(path);
        } else if (S_ISDIR(info.st_mode)) {
            // The rename would fail so; failing here, before anything is made, lets a caller that
            // puts files in place later report it in their order.
            fail_write(path, os_reason(EISDIR));
        }
    }
    AtomicFile file;
    file.m_path = std::move(path);
    if (!file.create(Hold::brief, Folders::existing, kept))
        return {ReadyFile::State::no_folder, std::nullopt};
    file.write_all(text);
    file.close();
    return {ReadyFile::State::made, std::move(file)};
}

std::optional<mode_t> AtomicFile::kept_mode(const stdfs::path& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return static_cast<mode_t>(existing.st_mode & 07777);
    return std::nullopt;
}

AtomicFile::~AtomicFile() {
    remove_temporary();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_temp(std::exchange(other.m_temp, {})),
      m_fd(std::move(other.m_fd)),
      m_same(std::move(other.m_same)),
      m_gathered(std::exchange(other.m_gathered, {})) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        remove_temporary();
        m_path = std::move(other.m_path);
        m_temp = std::exchange(other.m_temp, {});
        m_fd = std::move(other.m_fd);
        m_same = std::move(other.m_same);
        m_gathered = std::exchange(other.m_gathered, {});
    }
    return *this;
}

bool AtomicFile::create(Hold hold, Folders folders, std::optional<mode_t> kept) {
    const stdfs::path folder = m_path.has_parent_path() ? m_path.parent_path() : ".";
    // A new file's bits come from the umask as the file is made; those of a file it replaces are
    // set once it is, the temporary file being private until then.
    const mode_t mode = kept ? 0600 : 0666;
    m_fd = open_temporary(folder, O_WRONLY, hold, m_temp, mode);
    if (m_fd.get() < 0 && m_fd.error() == ENOENT) {
        if (folders == Folders::existing)
            return false;
        // The folder is made only when it is missing, which saves a look-up for every file of a
        // build that writes thousands into folders that exist.
        if (std::string why = make_folders(folder); !why.empty())
            fail_write(m_path, why);
        m_fd = open_temporary(folder, O_WRONLY, hold, m_temp, mode);
    }
    if (m_fd.get() < 0)
        fail(m_fd.error());
    if (kept && ::fchmod(m_fd.get(), *kept) != 0)
        fail(errno);
    return true;
}

void AtomicFile::fail(int error) {
    remove_temporary();
    fail_write(m_path, os_reason(error));
}

void AtomicFile::remove_temporary() {
    m_fd.close();
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

void AtomicFile::write_all(std::string_view bytes) {
    if (m_same) {
        m_same->feed(bytes);
        if (m_same->differs())
            m_same.reset();
    }
    if (const int error = write_all_to(m_fd.get(), bytes))
        fail(error);
}

void AtomicFile::append(std::string_view bytes) {
    // Small pieces are gathered first, so that a text of many pieces takes few system calls.
    constexpr std::size_t k_gather = 1 << 20;
    if (m_gathered.size() + bytes.size() > k_gather) {
        write_all(m_gathered);
        m_gathered.clear();
    }
    if (bytes.size() >= k_gather) {
        write_all(bytes);
        return;
    }
    gather(m_gathered, bytes, k_gather);
}

void AtomicFile::append_from(int source, std::uint64_t offset, std::uint64_t size) {
    if (!m_gathered.empty()) {
        write_all(m_gathered);
        m_gathered.clear();
    }
    if (m_same) {
        m_same->feed_from(source, offset, size);
        if (m_same->differs())
            m_same.reset();
    }
    // The kernel copies from file to file without the bytes passing through this process; where
    // it cannot between these two files, they are read and written.
    auto from = static_cast<off_t>(offset);
    while (size > 0) {
        const ssize_t n = ::copy_file_range(source, &from, m_fd.get(), nullptr, size, 0);
        if (n > 0) {
            size -= static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            fail(errno);
        std::string chunk(std::min<std::uint64_t>(size, 1 << 20), '\0');
        const ssize_t got = ::pread(source, chunk.data(), chunk.size(), from);
        if (got <= 0)
            fail(got < 0 ? errno : EIO);
        chunk.resize(static_cast<std::size_t>(got));
        // Compared above already.
        if (const int error = write_all_to(m_fd.get(), chunk))
            fail(error);
        from += got;
        size -= static_cast<std::uint64_t>(got);
    }
}

int AtomicFile::fd() {
    if (m_fd.get() >= 0 && !m_gathered.empty()) {
        write_all(m_gathered);
        m_gathered.clear();
    }
    return m_fd.get();
}

void AtomicFile::close() {
    if (m_fd.get() < 0)
        return;
    write_all(m_gathered);
    m_gathered = std::string();
    if (const int error = m_fd.close())
        fail(error);
}

void AtomicFile::commit() {
    close();
    if (m_temp.empty())
        return;
    if (m_same && m_same->matches_whole()) {
        remove_temporary();
    } else if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        fail(errno);
    }
    m_temp.clear();
    m_same.reset();
}

void create_folders(const stdfs::path& folder) {
    if (std::string why = make_folders(folder); !why.empty())
        throw Error("Cannot create the folder " + folder.string() + ": " + why);
}

Spool::Spool(stdfs::path folder, std::size_t memory_limit)
    : m_folder(std::move(folder)), m_limit(memory_limit) {}

void Spool::spill(std::string_view text) {
    const auto fail = [this](int error) {
        throw Error("Cannot write a temporary file in " + m_folder.string() + ": " +
                    os_reason(error));
    };
    if (m_fd.get() < 0) {
        std::string name;
        m_fd = open_temporary(m_folder, O_RDWR, Hold::lasting, name);
        if (m_fd.get() < 0)
            fail(m_fd.error());
        ::unlink(name.c_str());
    }
    if (const int error = write_all_to(m_fd.get(), text))
        fail(error);
}

void Spool::append(std::string_view text) {
    if (m_memory.size() + text.size() > m_limit) {
        spill(m_memory);
        m_memory.clear();
        if (text.size() > m_limit) {
            spill(text);
            return;
        }
    }
    gather(m_memory, text, m_limit);
}

void Spool::drain(const std::function<void(std::string_view)>& out) {
    if (m_fd.get() >= 0) {
        const auto fail = [this](int error) {
            throw Error("Cannot read back a temporary file in " + m_folder.string() + ": " +
                        os_reason(error));
        };
        if (::lseek(m_fd.get(), 0, SEEK_SET) != 0)
            fail(errno);
        std::string chunk(std::max<std::size_t>(m_limit, 65536), '\0');
        for (;;) {
            const ssize_t n = ::read(m_fd.get(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(errno);
            if (n == 0)
                break;
            out(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        }
        m_fd.close();
    }
    out(m_memory);
    m_memory = std::string();
}

stdfs::path temporary_path(const stdfs::path& folder) {
    static std::atomic<std::uint64_t> count{0};
    // A hidden name of bounded length: it stays within the name limit whatever the target's
    // name, and no listing of model or script files picks it up.
    // The program starts no other process, so its id and start time are read once.
    static const std::string owner = std::string(k_temporary_prefix) + std::to_string(::getpid()) +
                                     "-" + std::to_string(own_start_time()) + "-";
    return folder / (owner + std::to_string(count++));
}

bool is_temporary_name(std::string_view name) {
    return owner_of(name).has_value();
}

void remove_stale_temporaries(const stdfs::path& folder, Subfolders subfolders) {
    std::error_code ec;
    // A temporary file, or a staging folder with what it holds; true when a folder went.
    auto remove_if_stale = [](const stdfs::directory_entry& entry) {
        const std::optional<Owner> owner = owner_of(entry.path().filename().native());
        if (!owner)
            return false;
        std::error_code ec;
        const stdfs::file_status status = entry.symlink_status(ec);
        if (ec || !has_ended(*owner))
            return false;
        if (stdfs::is_regular_file(status)) {
            stdfs::remove(entry.path(), ec);
        } else if (stdfs::is_directory(status)) {
            stdfs::remove_all(entry.path(), ec);
            return true;
        }
        return false;
    };
    // Neither iterator follows a link to a folder unless asked to.
    if (subfolders == Subfolders::yes) {
        for (stdfs::recursive_directory_iterator it(
                 folder, stdfs::directory_options::skip_permission_denied, ec);
             !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
            if (remove_if_stale(*it))
                it.disable_recursion_pending();
        }
    } else {
        for (stdfs::directory_iterator it(folder, ec); !ec && it != stdfs::directory_iterator();
             it.increment(ec))
            remove_if_stale(*it);
    }
}

}  // namespace morvane::fs

#include "fs/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "error.hpp"
#include "fs/descriptor.hpp"
#include "text/utf8.hpp"

namespace morvane::fs {

namespace {

constexpr std::string_view k_temporary_prefix = ".morvane-tmp-";

[[noreturn]] void fail_read(const stdfs::path& path, int error) {
    throw Error("Cannot read " + path.string() + ": " + os_reason(error));
}

[[noreturn]] void fail_too_large(const stdfs::path& path) {
    throw Error("Cannot read " + path.string() + ": it is larger than " +
                std::to_string(k_max_read_size >> 20) +
                " MiB, the limit for a file that morvane reads");
}

[[noreturn]] void fail_write(const stdfs::path& path, int error) {
    throw Error("Cannot write " + path.string() + ": " + os_reason(error));
}

// The permission bits a new file gets under the current umask.
mode_t new_file_mode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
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

void check_readable(const stdfs::path& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        fail_read(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw Error("Cannot read " + path.string() + ": " + not_a_file(info));
    if (static_cast<std::uintmax_t>(info.st_size) > k_max_read_size)
        fail_too_large(path);
}

}  // namespace

std::string read_text(const stdfs::path& path) {
    // Look before opening, since opening a device can act on it; look again at what was opened,
    // in case the entry was replaced in between. A FIFO put there meanwhile does not make the
    // open wait, thanks to O_NONBLOCK, which a regular file ignores.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        fail_read(path, errno);
    check_readable(path, info);
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        fail_read(path, errno);
    if (::fstat(fd.get(), &info) != 0)
        fail_read(path, errno);
    check_readable(path, info);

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
    text::check_utf8(bytes, path.string());
    return bytes;
}

void write_text(const stdfs::path& path, std::string_view text) {
    write_text(path, std::span<const std::string_view>(&text, 1));
}

void write_text(const stdfs::path& path, std::span<const std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    // Renaming a new file over each unchanged script cost a rebuild of 10,000 entities 7x the
    // time of writing them into an empty folder; reading them back is a fraction of that.
    Comparison same(path, size);
    for (std::string_view part : parts) {
        if (!same.matches())
            break;
        same.feed(part);
    }
    if (same.matches_whole())
        return;
    StreamedFile file(path, StreamedFile::Compare::no);
    for (std::string_view part : parts)
        file.append(part);
    file.commit();
}

PreparedText prepare_text(const stdfs::path& path, std::string_view text) {
    Comparison same(path, text.size());
    same.feed(text);
    if (same.matches_whole())
        return {};
    struct stat folder {};
    const stdfs::path parent = path.has_parent_path() ? path.parent_path() : stdfs::path(".");
    if (::stat(parent.c_str(), &folder) != 0)
        return {PreparedText::State::folder_missing, nullptr};
    PreparedText prepared{PreparedText::State::ready,
                          std::make_unique<StreamedFile>(path, StreamedFile::Compare::no)};
    prepared.file->append(text);
    prepared.file->close();
    return prepared;
}

Comparison::Comparison(const stdfs::path& path, std::optional<std::uintmax_t> size) {
    // Only a regular file is compared: a link there is replaced, whatever it leads to.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (size && static_cast<std::uintmax_t>(info.st_size) != *size)
        return;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    m_size = static_cast<std::uintmax_t>(info.st_size);
}

Comparison::~Comparison() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void Comparison::feed(std::string_view bytes) {
    if (m_fd < 0)
        return;
    char buffer[65536];
    while (!bytes.empty()) {
        const std::size_t wanted = std::min(bytes.size(), sizeof buffer);
        const ssize_t n = ::read(m_fd, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memcmp(buffer, bytes.data(), static_cast<std::size_t>(n)) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_compared += static_cast<std::size_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool Comparison::matches_whole() const {
    return matches() && m_compared == m_size;
}

StreamedFile::StreamedFile(stdfs::path path, Compare compare)
    : m_path(std::move(path)), m_temp(m_path) {
    if (compare == Compare::yes)
        m_same.emplace(m_path);
    int error = m_temp.create();
    if (error == ENOENT) {
        // The folder is made only when it is missing, which saves a look-up for every file of a
        // build that writes thousands into folders that exist.
        std::error_code ec;
        stdfs::create_directories(m_path.has_parent_path() ? m_path.parent_path() : ".", ec);
        if (ec)
            fail_write(m_path, ec.value());
        error = m_temp.create();
    }
    if (error != 0)
        fail_write(m_path, error);
    // The temporary file is private; give it the bits of the file it replaces, or those of a new
    // file.
    struct stat existing {};
    const mode_t mode = ::stat(m_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? static_cast<mode_t>(existing.st_mode & 07777)
                            : new_file_mode();
    if (::fchmod(m_temp.fd(), mode) != 0)
        abandon(errno);
}

StreamedFile::~StreamedFile() = default;

void StreamedFile::abandon(int error) {
    m_temp.abandon();
    fail_write(m_path, error);
}

void StreamedFile::write_all(std::string_view bytes) {
    if (m_same)
        m_same->feed(bytes);
    if (const int error = m_temp.write(bytes))
        abandon(error);
}

void StreamedFile::append(std::string_view bytes) {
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
    m_gathered += bytes;
}

void StreamedFile::close() {
    if (m_temp.fd() < 0)
        return;
    write_all(m_gathered);
    m_gathered = std::string();
    if (const int error = m_temp.close())
        abandon(error);
}

void StreamedFile::commit() {
    close();
    if (m_same && m_same->matches_whole()) {
        m_temp.abandon();
    } else if (const int error = m_temp.commit()) {
        abandon(error);
    }
}

Spool::Spool(stdfs::path folder, std::size_t memory_limit)
    : m_folder(std::move(folder)), m_limit(memory_limit) {}

Spool::~Spool() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void Spool::spill(std::string_view text) {
    const auto fail = [this](int error) {
        throw Error("Cannot write a temporary file in " + m_folder.string() + ": " +
                    os_reason(error));
    };
    if (m_fd < 0) {
        std::string name = temporary_template(m_folder);
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0)
            fail(errno);
        ::unlink(name.c_str());
    }
    while (!text.empty()) {
        const ssize_t n = ::write(m_fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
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
    m_memory += text;
}

void Spool::drain(const std::function<void(std::string_view)>& out) {
    if (m_fd >= 0) {
        if (::lseek(m_fd, 0, SEEK_SET) != 0)
            throw Error("Cannot read back a temporary file in " + m_folder.string() + ": " +
                        os_reason(errno));
        std::string chunk(std::max<std::size_t>(m_limit, 65536), '\0');
        for (;;) {
            const ssize_t n = ::read(m_fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Error("Cannot read back a temporary file in " + m_folder.string() + ": " +
                            os_reason(errno));
            if (n == 0)
                break;
            out(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        }
        ::close(m_fd);
        m_fd = -1;
    }
    out(m_memory);
    m_memory = std::string();
}

std::string temporary_template(const stdfs::path& folder) {
    // A hidden name of fixed length: it stays within the name limit whatever the target's name,
    // and no listing of model or script files picks it up.
    return (folder / k_temporary_prefix).string() + "XXXXXX";
}

bool is_temporary_name(std::string_view name) {
    if (!name.starts_with(k_temporary_prefix) || name.size() != k_temporary_prefix.size() + 6)
        return false;
    // mkostemp fills the six places with ASCII letters and digits.
    return std::all_of(name.begin() + k_temporary_prefix.size(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

void remove_stale_temporaries(const stdfs::path& folder, stdfs::file_time_type started,
                              Subfolders subfolders) {
    std::error_code ec;
    auto remove_if_stale = [started](const stdfs::directory_entry& entry) {
        if (!is_temporary_name(entry.path().filename().native()))
            return;
        std::error_code ec;
        if (!stdfs::is_regular_file(entry.symlink_status(ec)))
            return;
        const stdfs::file_time_type modified = stdfs::last_write_time(entry.path(), ec);
        if (!ec && modified < started)
            stdfs::remove(entry.path(), ec);
    };
    // Neither iterator follows a link to a folder unless asked to.
    if (subfolders == Subfolders::yes) {
        for (stdfs::recursive_directory_iterator it(
                 folder, stdfs::directory_options::skip_permission_denied, ec);
             !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
            remove_if_stale(*it);
    } else {
        for (stdfs::directory_iterator it(folder, ec); !ec && it != stdfs::directory_iterator();
             it.increment(ec))
            remove_if_stale(*it);
    }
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

stdfs::path data_dir() {
    std::error_code ec;
    const stdfs::path program = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw Error("Cannot find the program's own folder: " + ec.message());
    return program.parent_path().parent_path() / "share";
}

}  // namespace morvane::fs

#include "fs/copy_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/descriptor.hpp"
#include "fs/files.hpp"

namespace morvane::fs {

namespace {

bool unsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// Returns 0 or the errno of the first attribute that could not be read or written. A file system
// without extended attributes, on either side, is no failure.
int copy_xattrs(int from, int to) {
    std::string names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0)
            return unsupported(errno) ? 0 : errno;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        // The list grew between the two calls.
        if (errno != ERANGE)
            return errno;
    }
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::char_traits<char>::length(name) + 1;
        // Security labels belong to the policy of the place a file is in, and an unprivileged
        // user may not set them; the copy gets the label of its own folder.
        if (std::string_view(name).starts_with("security."))
            continue;
        ssize_t got = -1;
        for (;;) {
            const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
            if (size < 0)
                break;
            value.resize(static_cast<std::size_t>(size));
            got = ::fgetxattr(from, name, value.data(), value.size());
            if (got >= 0 || errno != ERANGE)
                break;
        }
        if (got < 0) {
            // Removed since it was listed: nothing left to copy.
            if (errno == ENODATA)
                continue;
            return errno;
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0 &&
            !unsupported(errno))
            return errno;
    }
    return 0;
}

// Gives `to` the extended attributes, permission bits and times of the source described by `from`
// and `info`, in that order: a read-only mode set first would keep an unprivileged user from
// writing the attributes, and the times come last so that nothing touches them afterwards.
// Returns the reason of the first step that failed, or "" when all did.
std::string take_metadata(int from, const struct stat& info, int to) {
    if (const int error = copy_xattrs(from, to))
        return "cannot copy extended attributes: " + os_reason(error);
    // The copy belongs to whoever runs the copy; set-ID bits taken over from shipped data would
    // hand that user's rights to anyone who can run the file.
    if (::fchmod(to, info.st_mode & 01777) != 0)
        return "cannot set permission bits: " + os_reason(errno);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(to, times) != 0)
        return "cannot set times: " + os_reason(errno);
    return "";
}

class TreeCopy {
  public:
    std::vector<CopyFailure> run(const stdfs::path& source, const stdfs::path& destination) {
        m_root = resolve(destination);
        const Descriptor from =
            Descriptor::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, Hold::lasting);
        struct stat info {};
        if (from.get() < 0) {
            fail(source, destination, from.error());
        } else if (::fstat(from.get(), &info) != 0) {
            fail(source, destination, errno);
        } else {
            copy_folder(source, destination, from.get(), info);
        }
        return std::move(m_failures);
    }

  private:
    void fail(const stdfs::path& source, const stdfs::path& destination, std::string reason) {
        m_failures.push_back({source, destination, std::move(reason)});
    }
    void fail(const stdfs::path& source, const stdfs::path& destination, int error) {
        fail(source, destination, os_reason(error));
    }

    // `from` is the open source folder and `info` its status, taken before it was listed so that
    // the listing does not show in the access time that the copy takes over.
    void copy_folder(const stdfs::path& source, const stdfs::path& destination, int from,
                     const struct stat& info) {
        if (::mkdir(destination.c_str(), 0777) != 0 && errno != EEXIST) {
            fail(source, destination, errno);
            return;
        }
        struct stat made {};
        if (::stat(destination.c_str(), &made) != 0) {
            fail(source, destination, errno);
            return;
        }
        if (!S_ISDIR(made.st_mode)) {
            fail(source, destination, ENOTDIR);
            return;
        }
        m_destinations.emplace_back(made.st_dev, made.st_ino);

        std::vector<std::string> names;
        if (const int error = list(from, names)) {
            fail(source, destination, error);
            return;
        }
        m_ancestors.emplace_back(info.st_dev, info.st_ino);
        for (const std::string& name : names)
            copy_entry(source / name, destination / name, from, name);
        m_ancestors.pop_back();
        // Before the folder takes its times: removing a file would change them.
        remove_stale_temporaries(destination, Subfolders::no);

        const Descriptor to = Descriptor::open(destination.c_str(),
                                               O_RDONLY | O_DIRECTORY | O_CLOEXEC, Hold::lasting);
        if (to.get() < 0) {
            fail(source, destination, to.error());
            return;
        }
        if (std::string reason = take_metadata(from, info, to.get()); !reason.empty())
            fail(source, destination, std::move(reason));
    }

    // Returns 0 or the errno of the listing. Names are sorted so that the copy, and the order of
    // its failures, do not depend on the order in which the file system keeps them.
    static int list(int folder, std::vector<std::string>& names) {
        const int own = ::dup(folder);
        if (own < 0)
            return errno;
        DIR* dir = ::fdopendir(own);
        if (dir == nullptr) {
            const int error = errno;
            ::close(own);
            return error;
        }
        ::rewinddir(dir);
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                error = errno;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        return error;
    }

    // Why the entry at `destination` must be left alone: a link that leads out of the
    // destination folder, which a copy through it would change (its content, mode and times)
    // instead of the project. Empty when the entry may be written.
    std::string leads_out(const stdfs::path& destination) const {
        std::error_code ec;
        if (!stdfs::is_symlink(stdfs::symlink_status(destination, ec)))
            return "";
        const stdfs::path link = stdfs::read_symlink(destination, ec);
        if (ec)
            return os_reason(ec.value());
        // Resolved as far as it exists, so that a dangling link is judged by where it points.
        const stdfs::path leads_to =
            resolve(link.is_absolute() ? link : destination.parent_path() / link);
        if (is_within(leads_to, m_root))
            return "";
        return "it is a link to " + leads_to.string() + ", outside " + m_root.string() +
               ", so it is left alone";
    }

    void copy_entry(const stdfs::path& source, const stdfs::path& destination, int parent,
                    const std::string& name) {
        if (std::string reason = leads_out(destination); !reason.empty()) {
            fail(source, destination, std::move(reason));
            return;
        }
        // Look before opening: opening a fifo would wait for a writer, and opening a device can
        // act on it.
        struct stat info {};
        if (::fstatat(parent, name.c_str(), &info, 0) != 0) {
            fail(source, destination, errno);
            return;
        }
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
            fail(source, destination, "not a regular file or folder");
            return;
        }
        const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                          (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0);
        const Descriptor from = Descriptor::open(parent, name.c_str(), flags, Hold::lasting);
        if (from.get() < 0) {
            fail(source, destination, from.error());
            return;
        }
        if (::fstat(from.get(), &info) != 0) {
            fail(source, destination, errno);
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            const bool loop = std::find(m_ancestors.begin(), m_ancestors.end(),
                                        std::pair(info.st_dev, info.st_ino)) != m_ancestors.end();
            if (loop) {
                fail(source, destination, ELOOP);
                return;
            }
            // A destination inside the source, or a link in the source that leads into the
            // destination, would have the copy walk into what it has just written.
            const bool written =
                std::find(m_destinations.begin(), m_destinations.end(),
                          std::pair(info.st_dev, info.st_ino)) != m_destinations.end();
            if (written) {
                fail(source, destination, "it is a folder of the copy's own destination");
                return;
            }
            copy_folder(source, destination, from.get(), info);
        } else if (S_ISREG(info.st_mode)) {
            copy_file(source, destination, from.get(), info);
        } else {
            fail(source, destination, "not a regular file or folder");
        }
    }

    // Written through an AtomicFile, so that a link at the destination is replaced rather than
    // written through to somewhere outside the project.
    void copy_file(const stdfs::path& source, const stdfs::path& destination, int from,
                   const struct stat& info) {
        std::string reason;
        try {
            AtomicFile to(destination);
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                if (n == 0)
                    break;
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    fail(source, destination, errno);
                    return;
                }
                to.append(std::string_view(buffer, static_cast<std::size_t>(n)));
            }
            reason = take_metadata(from, info, to.fd());
            to.commit();
        } catch (const Error& e) {
            reason = reason_of(e, destination);
        }
        if (!reason.empty())
            fail(source, destination, std::move(reason));
    }

    // The reason alone of an AtomicFile's failure, which the report puts after the entry's paths.
    static std::string reason_of(const Error& e, const stdfs::path& destination) {
        const std::string named = "Cannot write " + destination.string() + ": ";
        std::string_view message = e.what();
        if (message.starts_with(named))
            message.remove_prefix(named.size());
        return std::string(message);
    }

    std::vector<CopyFailure> m_failures;
    stdfs::path m_root;  // the destination folder, resolved
    // The source folders on the way down from the root, to catch links that lead back up.
    std::vector<std::pair<dev_t, ino_t>> m_ancestors;
    // Every destination folder made or reused so far.
    std::vector<std::pair<dev_t, ino_t>> m_destinations;
};

}  // namespace

std::vector<CopyFailure> copy_tree(const stdfs::path& source, const stdfs::path& destination) {
    return TreeCopy().run(source, destination);
}

}  // namespace morvane::fs

/*
 * Takes file stamps with fstatat and reads the coarse clock that they are compared against. A lone
 * path and a name in a StampedFolder both go through stamp_at, the first relative to the current
 * folder, the second to the held descriptor, so both tell absent from unknown alike.
 */
#include "fs/stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

namespace morvane::fs {

namespace {

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The stamp of `path` in the folder `folder` (AT_FDCWD for the current one).
FileStamp stamp_at(int folder, const char* path) {
    struct stat info {};
    if (::fstatat(folder, path, &info, 0) != 0) {
        struct stat link {};
        // ENOENT through links may also mean a dangling link. Only when the entry itself is
        // missing too is the stamp absent; a link that leads nowhere gives unknown.
        if (errno == ENOENT && ::fstatat(folder, path, &link, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            return {};
        return {.kind = FileStamp::Kind::unknown};
    }
    return {.kind = FileStamp::Kind::present,
            .size = static_cast<std::uint64_t>(info.st_size),
            .modified_ns = nanoseconds(info.st_mtim),
            .changed_ns = nanoseconds(info.st_ctim),
            .inode = static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

FileStamp stamp(const std::filesystem::path& path) {
    return stamp_at(AT_FDCWD, path.c_str());
}

StampedFolder::StampedFolder(const std::filesystem::path& folder)
    : m_fd(Descriptor::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, Hold::lasting)) {}

FileStamp StampedFolder::stamp(const std::string& name) const {
    if (m_fd.get() < 0) {
        if (m_fd.error() == ENOENT)
            return {};
        return {.kind = FileStamp::Kind::unknown};
    }
    return stamp_at(m_fd.get(), name.c_str());
}

std::int64_t timestamp_step_ns() {
    // File times come from the coarse clock, which moves a scheduler tick at a time.
    timespec step{};
    // Without an answer from the clock, 10 ms is taken, the length of a tick at 100 ticks a
    // second.
    if (::clock_getres(CLOCK_REALTIME_COARSE, &step) != 0)
        return 10'000'000;
    return nanoseconds(step);
}

std::int64_t now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

}  // namespace morvane::fs

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "fs/descriptor.hpp"

namespace morvane::fs {

// What tells, without reading it, whether a file's content may have changed since it was last
// looked at: the size, the times of the last change of its content and of its inode (which no
// program can set back) and the inode number, as stat() gives them through links.
struct FileStamp {
    enum class Kind {
        absent,   // nothing is there
        present,  // a file or folder, with the fields below
        unknown,  // something is there that cannot be looked at: a dangling link, no permission
    };
    Kind kind = Kind::absent;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // since the epoch
    std::int64_t changed_ns = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of what is at `path`; never throws.
FileStamp stamp(const std::filesystem::path& path);

// A folder held open to stamp many files in it by name, which spares the look-up of the whole
// path for each. When the folder cannot be opened, every stamp is of Kind::unknown, or of
// Kind::absent where the folder is missing.
class StampedFolder {
  public:
    explicit StampedFolder(const std::filesystem::path& folder);
    // The stamp of the entry `name` of the folder; never throws.
    FileStamp stamp(const std::string& name) const;

  private:
    Descriptor m_fd;
};

// The finest step in which the file system's clock moves, as the kernel stamps files: a file
// changed twice within one step may keep the same times.
std::int64_t timestamp_step_ns();

// The time now on the clock that stamps files, in nanoseconds since the epoch.
std::int64_t now_ns();

}  // namespace morvane::fs

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::fs {

// The atomic write of one file: its content goes to a hidden temporary file beside the target
// (see temporary_template), which is renamed over the target once it is whole, or for a target
// that does not exist, to a file without a name that is linked there; so an interrupted run never
// leaves half a file and a link at the target is replaced rather than written through. Destroyed
// before that, it removes its temporary file and the target stays as it was. Each step returns 0
// or the errno of what failed, so that every caller reports a failure in its own way.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the temporary file, private to its owner; ENOENT when the target's folder is missing,
    // which the caller may make and then try again.
    int create();
    // The open temporary file, for its content and metadata; -1 before create() and after close().
    int fd() const { return m_fd; }
    // Writes all of `bytes`.
    int write(std::string_view bytes);
    // Closes the temporary file, so that a failing close (a full disk on some file systems) is
    // seen; commit() does so first.
    int close();
    // Renames the temporary file over the target.
    int commit();
    // Removes the temporary file now; the target stays as it was.
    void abandon();

  private:
    int link_into_place();

    std::filesystem::path m_target;
    std::string m_temp;  // empty when there is no temporary file
    int m_fd = -1;
    bool m_unnamed = false;  // m_fd is a file without a name, for a target that does not exist
};

}  // namespace morvane::fs

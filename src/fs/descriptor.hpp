#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>
#include <system_error>

namespace morvane::fs {

// The operating system's text for an errno value ("No such file or directory").
inline std::string os_reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// How long a descriptor stays open. Every descriptor that fs/ opens counts against one budget,
// sized from the process's descriptor limit less those open when it is first used and a few kept
// back, so that what fails for want of descriptors does not depend on the number of threads:
// - brief: opened, used and closed by one step that holds no other descriptor meanwhile (reading
//   a file, comparing it, writing a whole text); when the budget is spent it waits until another
//   brief one is closed.
// - lasting: kept across other steps (a streamed file, a spool, the folders of a tree copy); fails
//   with EMFILE, without waiting, where it would leave no room for a brief one.
enum class Hold { brief, lasting };

// An open descriptor within the budget, closed on every way out.
class Descriptor {
  public:
    Descriptor() = default;
    // ::openat(folder, path, flags, mode) within the budget; on failure get() is -1 and error()
    // says why.
    static Descriptor open(int folder, const char* path, int flags, Hold hold, mode_t mode = 0);
    static Descriptor open(const char* path, int flags, Hold hold, mode_t mode = 0) {
        return open(AT_FDCWD, path, flags, hold, mode);
    }
    ~Descriptor() { close(); }
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // The errno of a failed open, else 0.
    int error() const { return m_error; }
    // Closes now and returns 0 or the errno of the close, so that a failing close (a full disk on
    // some file systems) is seen.
    int close();

  private:
    int m_fd = -1;
    int m_error = 0;
    Hold m_hold = Hold::brief;
};

}  // namespace morvane::fs

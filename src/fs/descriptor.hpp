#pragma once

#include <unistd.h>

#include <string>
#include <system_error>

namespace morvane::fs {

// The operating system's text for an errno value ("No such file or directory").
inline std::string os_reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Closes the descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now so that a failing close (a full disk on some file systems) is seen.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

  private:
    int m_fd;
};

}  // namespace morvane::fs

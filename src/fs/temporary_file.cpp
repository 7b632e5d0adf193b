#include "fs/temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "fs/files.hpp"

namespace morvane::fs {

TemporaryFile::TemporaryFile(stdfs::path target) : m_target(std::move(target)) {}

TemporaryFile::~TemporaryFile() {
    abandon();
}

int TemporaryFile::create() {
    abandon();
    const stdfs::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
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
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result != 0 ? errno : 0;
}

int TemporaryFile::commit() {
    if (const int error = close())
        return error;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return errno;
    m_temp.clear();
    return 0;
}

void TemporaryFile::abandon() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

}  // namespace morvane::fs

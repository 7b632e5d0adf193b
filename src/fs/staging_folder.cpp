/*
 * Fills a temporary folder through its open descriptor and renames it to the target at the end.
 * m_temp carries the state: while it holds a path, the destructor removes that folder, and
 * clearing it after the rename gives up that duty. All calls to write() must come before commit(),
 * which closes the descriptor they use.
 */
#include "fs/staging_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "error.hpp"
#include "fs/atomic_file.hpp"

namespace morvane::fs {

namespace stdfs = std::filesystem;

// m_target is declared before m_temp and so is already set when the temporary path is made from
// it; the parameter has been moved from by then.
StagingFolder::StagingFolder(stdfs::path target)
    : m_target(std::move(target)), m_temp(temporary_path(m_target.parent_path())) {
    if (::mkdir(m_temp.c_str(), 0777) != 0) {
        const int error = errno;
        m_temp.clear();
        throw Error("Cannot create " + m_target.string() + ": " + os_reason(error));
    }
    m_folder = Descriptor::open(m_temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, Hold::lasting);
    if (m_folder.get() < 0) {
        const int error = m_folder.error();
        std::error_code ec;
        // The destructor does not run when a constructor throws, so the folder just made is
        // removed here.
        stdfs::remove(m_temp, ec);
        m_temp.clear();
        throw Error("Cannot create " + m_target.string() + ": " + os_reason(error));
    }
}

StagingFolder::~StagingFolder() {
    m_folder.close();
    if (!m_temp.empty()) {
        std::error_code ec;
        stdfs::remove_all(m_temp, ec);
    }
}

void StagingFolder::write(const std::string& name, std::string_view text) const {
    const auto fail = [&](int error) {
        throw Error("Cannot write " + (m_target / name).string() + ": " + os_reason(error));
    };
    Descriptor file = Descriptor::open(m_folder.get(), name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Hold::brief, 0666);
    if (file.get() < 0)
        fail(file.error());
    while (!text.empty()) {
        const ssize_t n = ::write(file.get(), text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // A write may take only part of the text, so the loop goes on with what is left.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (const int error = file.close(); error != 0)
        fail(error);
}

void StagingFolder::commit() {
    m_folder.close();
    // Never over what another process put there meanwhile; where the file system cannot tell,
    // a plain rename still refuses a folder that holds anything.
    int result =
        ::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        result = ::rename(m_temp.c_str(), m_target.c_str());
    // When this throws, m_temp is still set, so the destructor removes the folder.
    if (result != 0)
        throw Error("Cannot create " + m_target.string() + ": " + os_reason(errno));
    m_temp.clear();
}

}  // namespace morvane::fs

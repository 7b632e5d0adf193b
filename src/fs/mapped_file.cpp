/*
 * Maps a regular file for reading and takes its stamp through the same descriptor, so both
 * describe one file even if the path is replaced meanwhile. Where a step fails, the constructor
 * returns early with m_stamp still absent.
 */
#include "fs/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "fs/descriptor.hpp"

namespace morvane::fs {

MappedFile::MappedFile(const std::filesystem::path& path)
    : m_fd(Descriptor::open(path.c_str(), O_RDONLY | O_CLOEXEC, Hold::lasting)) {
    const Descriptor& fd = m_fd;
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const FileStamp stamp{
        .kind = FileStamp::Kind::present,
        .size = static_cast<std::uint64_t>(info.st_size),
        .modified_ns =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        .changed_ns =
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec,
        .inode = static_cast<std::uint64_t>(info.st_ino)};
    // mmap refuses a length of zero, so an empty file gets its stamp without a mapping: text() is
    // empty and the destructor has nothing to unmap.
    if (info.st_size == 0) {
        m_stamp = stamp;
        return;
    }
    void* data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                        fd.get(), 0);
    if (data == MAP_FAILED)
        return;
    m_data = static_cast<const char*>(data);
    m_size = static_cast<std::size_t>(info.st_size);
    m_stamp = stamp;
}

MappedFile::~MappedFile() {
    if (m_data != nullptr)
        ::munmap(const_cast<char*>(m_data), m_size);
}

}  // namespace morvane::fs

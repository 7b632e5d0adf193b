#pragma once

#include <filesystem>
#include <string_view>

#include "fs/descriptor.hpp"
#include "fs/stamp.hpp"

namespace morvane::fs {

// The bytes of a file mapped into memory, read-only, for a caller that takes pieces of it here
// and there without reading the rest: a rebuild takes the statements of unchanged tables from the
// install script that it wrote before, and hands most of them on by the file's descriptor
// without touching their pages. Empty, with an absent stamp, when the file cannot be opened or
// mapped.
class MappedFile {
  public:
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view text() const { return {m_data, m_size}; }
    // The stamp of the file that was mapped, taken from it once it was open.
    const FileStamp& stamp() const { return m_stamp; }
    // The file, open for reading; -1 when it could not be opened.
    int fd() const { return m_fd.get(); }

  private:
    Descriptor m_fd;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    FileStamp m_stamp;
};

}  // namespace morvane::fs

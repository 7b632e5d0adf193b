#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fs/descriptor.hpp"

namespace morvane::fs {

// A new folder filled under a temporary name beside its target (see temporary_path) and renamed
// into place whole, so that its files appear all together or not at all: an interrupted run
// leaves no part of them at the target, only a folder whose name marks it as a temporary. Its
// files are written plainly, each made anew, which costs a fraction of an atomic write per file.
// Destroyed without commit(), it removes the folder with what it holds. Every failure throws Error
// naming the target.
class StagingFolder {
  public:
    // Makes the temporary folder; the target's parent must exist.
    explicit StagingFolder(std::filesystem::path target);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Writes the new file `name` (a plain name, no folder) holding `text`. Threads may write
    // files of different names at once.
    void write(const std::string& name, std::string_view text) const;
    // Renames the folder to the target, which must not exist by then.
    void commit();

  private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;  // empty once committed or removed
    Descriptor m_folder;
};

}  // namespace morvane::fs

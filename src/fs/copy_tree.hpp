#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvane::fs {

// One entry of a tree copy that did not come through, for the report at the end of the copy.
struct CopyFailure {
    std::filesystem::path source;
    std::filesystem::path destination;
    std::string reason;

    bool operator==(const CopyFailure&) const = default;
};

// Copies the folder tree at `source` into the folder `destination` (created when missing).
// Existing folders are reused, files of the same path are replaced, and whatever else the
// destination holds is left alone. Links in `source` are followed, so the copy holds ordinary
// files and folders; a link that leads back into a folder above it, and a source folder that is
// one of the destination's own (a destination inside the source), are failed entries. Every
// copied file and folder, `destination` included, takes the permission bits (set-ID bits aside),
// the access and modification times and the extended attributes of its source (security labels
// aside: the copy takes those from where it lies); a folder takes them once its contents are
// copied. An entry that fails does not stop the walk: the result lists every failure in walk
// order, and is empty when the whole tree came through. A folder that cannot be made or opened
// is one failure, and nothing below it is tried.
std::vector<CopyFailure> copy_tree(const std::filesystem::path& source,
                                   const std::filesystem::path& destination);

}  // namespace morvane::fs

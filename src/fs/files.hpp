#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace morvane::fs {

namespace stdfs = std::filesystem;

// Reads a whole file as strict UTF-8 text. Throws Error naming the path when it cannot be read
// (missing, a folder, no access) or is not valid UTF-8.
std::string read_text(const stdfs::path& path);

// Writes `text` whole as UTF-8 without byte-order mark, creating missing parent folders and
// replacing any file there. The text goes to a temporary file in the same folder that is renamed
// over the target, so an interrupted run never leaves half a file. Throws Error naming the path.
void write_text(const stdfs::path& path, std::string_view text);
// The same for the text that `parts` make one after the other, for a large text that is kept in
// pieces so that it need not be held twice.
void write_text(const stdfs::path& path, std::span<const std::string_view> parts);

// Makes `path` absolute against the current folder, resolves symbolic links, "." and ".." through
// the part that exists, and keeps the missing rest as written.
stdfs::path resolve(const stdfs::path& path);

// Whether anything exists at `path`, following links (a dangling link counts as nothing); never
// throws.
bool exists(const stdfs::path& path);

// The folder that holds the program's shipped data: `share` beside the folder of the executable's
// `bin`, in the build tree and in an installed copy alike.
stdfs::path data_dir();

}  // namespace morvane::fs

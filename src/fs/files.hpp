#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::fs {

namespace stdfs = std::filesystem;

// The largest file that read_text takes. A model or standards file is a few kilobytes, a script
// rarely more than a hundred.
constexpr std::uintmax_t k_max_read_size = std::uintmax_t{64} << 20;

// Reads a whole file as strict UTF-8 text. Throws Error naming the path when it cannot be read
// (missing, a folder, no access), is not a regular file (a FIFO, a device, a socket: none is
// opened in a way that could wait or act on it), is larger than k_max_read_size or is not valid
// UTF-8.
std::string read_text(const stdfs::path& path);

// The first `limit` bytes of the regular file at `path`, or all of it when it is shorter, as they
// are, of any size: for a file that the program wrote itself and reads back in part. Throws Error
// naming the path where read_text would for what is there, its size apart.
std::string read_bytes(const stdfs::path& path, std::size_t limit);

// Writes `text` whole as UTF-8 without byte-order mark through an AtomicFile, creating missing
// parent folders and replacing any file there. A regular file that holds the text already is left
// untouched, with its inode and modification time, so that tools that watch the files see only
// real changes, and no temporary file is made for it. Throws Error naming the path.
void write_text(const stdfs::path& path, std::string_view text);

// Makes `path` absolute against the current folder, resolves symbolic links, "." and ".." through
// the part that exists, and keeps the missing rest as written.
stdfs::path resolve(const stdfs::path& path);

// Whether `path` is `folder` or lies below it, compared part by part as written: both are meant
// to be resolved (see resolve), so that no link or ".." can lead elsewhere.
bool is_within(const stdfs::path& path, const stdfs::path& folder);

// Whether anything exists at `path`, following links (a dangling link counts as nothing); never
// throws.
bool exists(const stdfs::path& path);

// Whether anything exists at `path`, following links: false when nothing is there (a dangling
// link, a path through a file). Throws Error naming the path when that cannot be told, with the
// reason (no permission to look into a folder, a loop of links).
bool present(const stdfs::path& path);

// The folder that holds the program's shipped data: `share` beside the folder of the executable's
// `bin`, in the build tree and in an installed copy alike.
stdfs::path data_dir();

}  // namespace morvane::fs

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fs/descriptor.hpp"

namespace morvane::fs {

class Comparison;
struct ReadyFile;

// Whether the regular file at `path` (a link there counts as no file) holds exactly `text`, so
// that writing it would change nothing. A file that cannot be read counts as different.
bool holds_text(const std::filesystem::path& path, std::string_view text);

// The atomic write of one file: its bytes go to a temporary file beside the target (see
// temporary_path), which commit() renames over the target once it is whole, so an interrupted
// run never leaves half a file, and a link at the target is replaced rather than written through.
// Missing parent folders are made. Destroyed without commit(), it removes its temporary file and
// the target stays as it was. The file takes the permission bits of the regular file it replaces,
// or those of a new file. Every failure throws Error naming the target.
class AtomicFile {
  public:
    // With Compare::yes, a regular file at the target that holds the same bytes already is left
    // untouched by commit(), with its inode and modification time, and the temporary file removed.
    enum class Compare { no, yes };

    // A file written as its text comes, for a text too large to hold.
    explicit AtomicFile(std::filesystem::path path, Compare compare = Compare::no);
    // A file of a text given whole: written and closed before this returns, so that it holds no
    // descriptor while it waits for commit().
    AtomicFile(std::filesystem::path path, std::string_view text);
    // A text given whole, written as the constructor above writes it unless the file holds it
    // already, with one look at the path for both; for many files into folders that exist.
    static ReadyFile ready(std::filesystem::path path, std::string_view text);
    ~AtomicFile();
    AtomicFile(AtomicFile&&) noexcept;
    AtomicFile& operator=(AtomicFile&&) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void append(std::string_view bytes);
    // Appends `size` bytes of the open file `source` from `offset` on, which must be there.
    void append_from(int source, std::uint64_t offset, std::uint64_t size);
    // The open temporary file with every byte appended so far written to it, for its metadata (a
    // tree copy gives it its source's); -1 once closed.
    int fd();
    // Finishes the temporary file, as commit() does first; the target is not touched yet.
    void close();
    // Puts the file in place.
    void commit();

  private:
    enum class Folders { make, existing };

    AtomicFile() = default;
    // Opens the temporary file with the bits `kept` of the file it replaces, or a new file's;
    // false, with nothing made, for a missing folder with Folders::existing.
    bool create(Hold hold, Folders folders, std::optional<mode_t> kept);
    // The bits of the regular file that `path` leads to, if there is one.
    static std::optional<mode_t> kept_mode(const std::filesystem::path& path);
    void write_all(std::string_view bytes);
    [[noreturn]] void fail(int error);
    void remove_temporary();

    std::filesystem::path m_path;
    std::string m_temp;  // the temporary file; empty once it is gone
    Descriptor m_fd;
    std::unique_ptr<Comparison> m_same;  // with Compare::yes
    std::string m_gathered;
};

// What AtomicFile::ready made of a text for a path.
struct ReadyFile {
    enum class State {
        same,       // the regular file there holds the text already (see holds_text)
        no_folder,  // the path's folder is missing, and was not made
        made,       // the text is in `file`, to be committed
    };
    State state;
    std::optional<AtomicFile> file;
};

// Makes `folder` and its missing parents. Throws Error naming the folder when one cannot be
// made, or when a link stands in the way that leads nowhere (nothing is made where it leads).
void create_folders(const std::filesystem::path& folder);

// Text put aside to be read back once, in order: in memory up to `memory_limit` bytes, the rest
// in a temporary file in `folder` that is removed as soon as it is made, so that it vanishes with
// the process. Throws Error naming the folder when that file cannot be made or written.
class Spool {
  public:
    Spool(std::filesystem::path folder, std::size_t memory_limit);
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void append(std::string_view text);
    // Hands the text to `out` in order, in pieces, and empties the spool.
    void drain(const std::function<void(std::string_view)>& out);

  private:
    void spill(std::string_view text);

    std::filesystem::path m_folder;
    std::size_t m_limit;
    std::string m_memory;
    Descriptor m_fd;
};

// A name for a temporary file in `folder` that no other process can be giving: the hidden
// ".morvane-tmp-" followed by this process's id, its start time (in clock ticks since the
// machine started, from /proc) and a number that counts up with each name, all in decimal and
// joined by "-" (".morvane-tmp-4711-98765-3"). The process id and start time tell whether the
// process that made the file still runs.
std::filesystem::path temporary_path(const std::filesystem::path& folder);

// Whether an entry name is one that temporary_path gives.
bool is_temporary_name(std::string_view name);

enum class Subfolders { no, yes };

// Removes what interrupted runs left in `folder`, and with Subfolders::yes in the folders below
// it (links are not followed into): regular files, and staging folders with what they hold, whose
// name is_temporary_name and whose process no longer runs, which /proc tells by the process id and start time in the name. A file whose
// process runs, or whose process cannot be looked up (no /proc), stays: it may be another run's,
// not yet put in place. Nothing else is touched. A folder that is missing or cannot be listed and
// a file that cannot be removed are passed over: the litter is harmless, and the run's own writes
// report a folder that cannot be used.
void remove_stale_temporaries(const std::filesystem::path& folder, Subfolders subfolders);

}  // namespace morvane::fs

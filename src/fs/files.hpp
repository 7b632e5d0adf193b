#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fs/temporary_file.hpp"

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

// Writes `text` whole as UTF-8 without byte-order mark, creating missing parent folders and
// replacing any file there. A regular file that holds the text already is left untouched, with
// its inode and modification time, so that tools that watch the files see only real changes.
// Otherwise the text goes to a temporary file in the same folder that is renamed over the target,
// so an interrupted run never leaves half a file. Throws Error naming the path.
void write_text(const stdfs::path& path, std::string_view text);
// The same for the text that `parts` make one after the other, for a large text that is kept in
// pieces so that it need not be held twice.
void write_text(const stdfs::path& path, std::span<const std::string_view> parts);

// Compares the regular file at `path` (a link there counts as no file) with a text given piece by
// piece. A file that cannot be read compares as different.
class Comparison {
  public:
    // With `size`, a file of another size is different from the start, and is not read.
    explicit Comparison(const stdfs::path& path, std::optional<std::uintmax_t> size = {});
    ~Comparison();
    Comparison(const Comparison&) = delete;
    Comparison& operator=(const Comparison&) = delete;

    // Compares the next bytes of the file with `bytes`.
    void feed(std::string_view bytes);
    // Whether every byte fed so far matched.
    bool matches() const { return m_fd >= 0; }
    // Whether the bytes fed so far are the whole file.
    bool matches_whole() const;

  private:
    int m_fd = -1;
    std::uintmax_t m_size = 0;
    std::uintmax_t m_compared = 0;
};

// A file written as its text comes, for a text too large to hold: the pieces go to a temporary
// file in the target's folder, renamed over the target by commit(). Missing parent folders are
// made. Destroyed without commit(), it removes its temporary file and leaves the target as it
// was. Throws Error naming the target.
class StreamedFile {
  public:
    // With Compare::yes, a regular file at the target that holds the same bytes already is left
    // untouched by commit(), and the temporary file removed.
    enum class Compare { no, yes };
    explicit StreamedFile(stdfs::path path, Compare compare = Compare::yes);
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    void append(std::string_view bytes);
    // Finishes the temporary file, as commit() does first; the target is not touched yet.
    void close();
    void commit();

  private:
    void write_all(std::string_view bytes);
    [[noreturn]] void abandon(int error);

    stdfs::path m_path;
    std::optional<Comparison> m_same;  // with Compare::yes
    TemporaryFile m_temp;
    std::string m_gathered;
};

// Text put aside to be read back once, in order: in memory up to `memory_limit` bytes, the rest
// in a temporary file in `folder` that is removed as soon as it is made, so that it vanishes with
// the process. Throws Error naming the folder when that file cannot be made or written.
class Spool {
  public:
    Spool(stdfs::path folder, std::size_t memory_limit);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void append(std::string_view text);
    // Hands the text to `out` in order, in pieces, and empties the spool.
    void drain(const std::function<void(std::string_view)>& out);

  private:
    void spill(std::string_view text);

    stdfs::path m_folder;
    std::size_t m_limit;
    std::string m_memory;
    int m_fd = -1;
};

// What prepare_text made ready.
struct PreparedText {
    enum class State {
        unchanged,       // the file holds the text already
        ready,           // `file` holds the text, for commit()
        folder_missing,  // nothing is done: write_text makes the folder
    };
    State state = State::unchanged;
    std::unique_ptr<StreamedFile> file;
};

// The part of write_text that leaves no trace until commit(), for a caller that makes files
// ready on several threads and puts them in place in its own order. Makes no folder, so that
// only what that order reaches appears. Throws the Error of write_text.
PreparedText prepare_text(const stdfs::path& path, std::string_view text);

// The mkostemp template of the temporary files that write_text and the template copy make in
// `folder`: a hidden name of fixed length, ".morvane-tmp-" and six letters or digits.
std::string temporary_template(const stdfs::path& folder);

// Whether an entry name is one that temporary_template gives.
bool is_temporary_name(std::string_view name);

enum class Subfolders { no, yes };

// Removes what an interrupted run left in `folder`, and with Subfolders::yes in the folders below
// it (links are not followed into): regular files whose name is_temporary_name and that were last
// modified before `started`, the moment the current run began, so that another run's file still
// being written stays. Nothing else is touched. A folder that is missing or cannot be listed and a
// file that cannot be removed are passed over: the litter is harmless, and the run's own writes
// report a folder that cannot be used.
void remove_stale_temporaries(const stdfs::path& folder, stdfs::file_time_type started,
                              Subfolders subfolders);

// Makes `path` absolute against the current folder, resolves symbolic links, "." and ".." through
// the part that exists, and keeps the missing rest as written.
stdfs::path resolve(const stdfs::path& path);

// Whether `path` is `folder` or lies below it, compared part by part as written: both are meant
// to be resolved (see resolve), so that no link or ".." can lead elsewhere.
bool is_within(const stdfs::path& path, const stdfs::path& folder);

// Whether anything exists at `path`, following links (a dangling link counts as nothing); never
// throws.
bool exists(const stdfs::path& path);

// The folder that holds the program's shipped data: `share` beside the folder of the executable's
// `bin`, in the build tree and in an installed copy alike.
stdfs::path data_dir();

}  // namespace morvane::fs

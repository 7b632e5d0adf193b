#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/project_check.hpp"
#include "fs/stamp.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"

namespace morvane::cli {

// What a successful build keeps of itself in target/.morvane-build, so that the next one can
// tell what is unchanged from the files' stamps alone: its inputs (the program, the settings
// files, the models folder and each model file) and its outputs (each script and install script)
// as they stood when it ended, with a hash of each script's text.
struct BuildRecord {
    struct Input {
        std::string path;
        fs::FileStamp stamp;

        bool operator==(const Input&) const = default;
    };
    struct Output {
        fs::FileStamp stamp;
        std::uint64_t hash = 0;  // of the text written

        bool operator==(const Output&) const = default;
    };
    struct Model {
        std::string file;  // its name in the models folder
        fs::FileStamp stamp;
        std::string script;           // the file name of its scripts
        std::vector<Output> scripts;  // one per dialect
        // What the check across models takes of it, and where its pieces lie in each install
        // script, as their lines in the record hold them: read with read_facts and read_pieces
        // only when a rebuild takes the model from the record. Views of text held elsewhere: of
        // the record's text as it was parsed, or of what a build made.
        std::string_view facts{};
        std::string_view pieces{};

        bool operator==(const Model&) const = default;
    };

    std::string program;          // the version line
    fs::FileStamp program_stamp;  // of the executable
    std::string project;          // the project folder
    std::int64_t step_ns = 0;  // the step of the file system's clock where the record was written
    std::size_t errors = 0;    // what the check counted, which build reports
    std::size_t warnings = 0;
    std::vector<Input> inputs{};  // the settings files, present or not, and the models folder
    std::string models_dir;
    std::vector<std::string> dialects{};  // the keys of those built, each once, in selection order
    std::vector<Output> installs{};       // target/<dialect>.sql, one per dialect
    // Each folder below target/ that holds scripts, by its path there: a killed run's temporary
    // file changes the stamp of its folder.
    std::vector<Input> folders{};
    std::vector<Model> models{};  // in the order of the model files
    // The lines of every model's facts with the hash that ends them, as the record's text holds
    // them (a view of it). When not empty, the record is written with them in place of the
    // models' facts, which a rebuild that found each model's facts as they were sets to spare
    // writing them anew; otherwise, and in what compares records, it plays no part.
    std::string_view facts_text{};

    // The modification time of the record's own file; read from the file, not kept in it.
    std::int64_t written_ns = 0;

    bool operator==(const BuildRecord& other) const {
        return program == other.program && program_stamp == other.program_stamp &&
               project == other.project && step_ns == other.step_ns && errors == other.errors &&
               warnings == other.warnings && inputs == other.inputs &&
               models_dir == other.models_dir && dialects == other.dialects &&
               installs == other.installs && folders == other.folders && models == other.models &&
               written_ns == other.written_ns;
    }
};

// Where a model's table lies in the install scripts: the place of each of its foreign keys in
// the creation order, and per dialect the spans of its pieces.
struct InstallPieces {
    std::vector<schema::KeyPlace> keys;
    std::vector<schema::PieceSpans> spans;  // one per dialect

    bool operator==(const InstallPieces&) const = default;
};

// The text of a model's facts and install pieces in the record, and back; nothing when the text
// is not of that form.
std::string format_facts(const check::ProjectCheck::Facts& facts);
std::optional<check::ProjectCheck::Facts> read_facts(std::string_view text);
std::string format_pieces(const InstallPieces& pieces);
std::optional<InstallPieces> read_pieces(std::string_view text, std::size_t dialects);

// The record's file in a project folder.
std::filesystem::path record_file(const std::filesystem::path& project);

// The text of a record, which parse_record reads back: handed to `out` in pieces, or whole.
// The lines of the models are made on `jobs` threads.
void write_record_text(const BuildRecord& record, const std::function<void(std::string_view)>& out,
                       unsigned jobs = 1);
std::string format_record(const BuildRecord& record);

// The size of the head of a record whose text begins with `start`, which holds at least its first
// line (k_record_first_line bytes): all of the record but each model's facts and pieces, and all
// that a build with nothing changed reads. 0 when `start` begins no record of this form.
inline constexpr std::size_t k_record_first_line = 36;
std::size_t record_head_size(std::string_view start);

// The record in `text`, or nothing when it is not a whole record of this form: cut short,
// corrupted, or written by a program that keeps another form. `text` may be the head alone; then
// the models' facts and pieces are empty. The facts and pieces are views of `text`. Names that
// could lead out of their folder (an absolute path, a "." or ".." part, a separator in a model
// file's name) make it no record either, since a build removes the scripts that it lists.
// The lines of the models are read on `jobs` threads.
std::optional<BuildRecord> parse_record(std::string_view text, unsigned jobs = 1);

// Sets the models' facts and pieces of `record`, parsed from the head of the whole record's
// text `text`, to views of their lines there. False, and `record` as it was, when the rest of
// the text is not whole or does not fit the head.
bool parse_record_tail(BuildRecord& record, std::string_view text);

// Whether `now`, a stamp taken now of a file that the record holds as `recorded`, proves its
// content unchanged: the same stamp, and not within one step of the file system's clock before
// the record was written, where a change may leave the stamp as it was.
bool unchanged(const BuildRecord& record, const fs::FileStamp& recorded, const fs::FileStamp& now);

}  // namespace morvane::cli

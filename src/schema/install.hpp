#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/order.hpp"

namespace morvane::schema {

// What one table contributes to an install script in one dialect. Every text is a run of whole
// statements, each line ending in a line feed, or empty.
struct TablePieces {
    std::string create_table;  // CREATE TABLE with the foreign keys placed in_table only
    // ALTER TABLE ... ADD CONSTRAINT ... FOREIGN KEY, one for each key not placed in_table, in
    // key order.
    std::vector<std::string> added_keys;
    std::string comments;
    std::string indexes;
};

// The pieces of one table as texts held elsewhere, each a run of whole statements or empty: the
// keys that CREATE TABLE leaves out already apart by where they go. A table's pieces as an
// earlier install script holds them, for a table that did not change since.
struct PieceTexts {
    std::string_view create_table;
    std::string_view cycle_keys;  // the keys placed after_tables, in key order
    std::string_view comments;
    std::string_view indexes;
    std::string_view outside_keys;  // the keys placed outside_project, in key order
};

// Where one table's pieces lie in the install script that holds them, by byte offset and size;
// a piece that the table lacks has size 0.
struct PieceSpans {
    struct Span {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        bool operator==(const Span&) const = default;
    };
    Span create_table, cycle_keys, comments, indexes, outside_keys;

    bool operator==(const PieceSpans&) const = default;
};

// The comment line before the foreign keys to tables that no model defines, which come last in a
// script so that everything before them runs.
inline constexpr std::string_view k_outside_project_heading =
    "-- Foreign keys to tables that are not in this project: they fail unless those tables "
    "exist.\n";

// Receives the text of a script in order.
using Sink = std::function<void(std::string_view text)>;

// Text that a script puts aside until its tables are all in: the comments and the indexes, which
// at a large project's scale are tens of megabytes, so that a caller may keep them on disk.
class Deferred {
  public:
    virtual ~Deferred() = default;
    virtual void append(std::string_view text) = 0;
    // Hands everything appended to `out`, in order, and forgets it.
    virtual void drain(const Sink& out) = 0;
};

// The script that creates the whole schema on an empty one: a two-line header naming the
// project, the dialect and the counts; then CREATE TABLE in creation order; the keys that close
// cycles; the comments; the indexes; and last, after a line that says why, the keys to tables
// outside the project, so that everything before them runs. Sections are parted by a blank line
// and left out when they hold no statement. Nothing in it depends on the time or the machine.
// Control characters and malformed UTF-8 in `project` (a folder name) are replaced, so that the
// name cannot end its comment line.
//
// The tables come one at a time, in creation order, and the text goes to `out` as soon as its
// place is known: the header and the tables at once, the rest at finish(). Only the keys that go
// after the tables are held in memory; the comments and the indexes wait in `comments` and
// `indexes`.
class InstallScript {
  public:
    InstallScript(std::string_view project, std::string_view dialect, const CreationOrder& order,
                  std::string comments_preamble, Sink out, Deferred& comments, Deferred& indexes);

    // The pieces of the next table of the creation order, whose foreign keys go where `keys`
    // says. Throws Error when the keys left out of CREATE TABLE are not as many as `keys` says.
    void add(const std::vector<KeyPlace>& keys, TablePieces pieces);
    // The same for a table whose pieces are held elsewhere; `out` and the deferred sections get
    // views of them.
    void add(const PieceTexts& pieces);
    // Hands over the rest of the script; call once, after the last table.
    void finish();
    // Where the pieces of each table lie in the script, in the order they were added; whole once
    // finish() has run.
    const std::vector<PieceSpans>& spans() const { return m_spans; }

  private:
    void emit(std::string_view text);

    Sink m_out;
    Deferred& m_comments;
    Deferred& m_indexes;
    std::string m_comments_heading;
    bool m_any_table = false;
    bool m_any_comment = false;
    bool m_any_index = false;
    std::string m_cycles;
    std::string m_outside;
    std::uint64_t m_written = 0;    // bytes handed to m_out
    std::uint64_t m_deferred[2]{};  // bytes appended to m_comments, m_indexes
    // Until finish(), the offsets of all but create_table are within their section.
    std::vector<PieceSpans> m_spans;
};

}  // namespace morvane::schema

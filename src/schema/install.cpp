/*
 * Writes the install script section by section while the tables arrive. The constructor sends the
 * header, add() sends each CREATE TABLE at once and puts the other statements aside, and finish()
 * sends those in their fixed order. Keys added later gather in two strings, one for cycles and one
 * for tables outside the project; comments and indexes go to the caller's Deferred objects, which
 * are held by reference and must outlive the script.
 */
#include "schema/install.hpp"

#include <algorithm>
#include <utility>

#include "error.hpp"
#include "text/utf8.hpp"

namespace morvane::schema {

namespace {

constexpr std::string_view k_cycles_heading =
    "-- Foreign keys that close a cycle of references, added once every table exists.\n";

// Appended rather than concatenated, which g++ 12 warns about wrongly (-Wrestrict).
std::string after_blank_line(std::string_view heading) {
    std::string out = "\n";
    out += heading;
    return out;
}

}  // namespace

InstallScript::InstallScript(std::string_view project, std::string_view dialect,
                             const CreationOrder& order, std::string comments_preamble, Sink out,
                             Deferred& comments, Deferred& indexes)
    : m_out(std::move(out)),
      m_comments(comments),
      m_indexes(indexes),
      m_comments_heading(after_blank_line(comments_preamble)) {
    m_out("-- Install script of the project \"" + text::one_line(project) + "\" for " +
          std::string(dialect) + ", written by morvane. Run it on an empty schema.\n" +
          "-- Tables: " + std::to_string(order.tables.size()) +
          ". Foreign keys added after the tables to close cycles: " +
          std::to_string(order.after_tables) + ". Foreign keys to tables outside the project: " +
          std::to_string(order.outside_project) + ".\n");
}

void InstallScript::add(const std::vector<KeyPlace>& keys, TablePieces pieces) {
    const auto left_out = static_cast<std::size_t>(std::count_if(
        keys.begin(), keys.end(), [](KeyPlace p) { return p != KeyPlace::in_table; }));
    if (pieces.added_keys.size() != left_out)
        throw Error("the statements of a table do not match its foreign keys");
    // `added_keys` holds the left-out keys alone, so it needs its own counter. With the places
    // in_table, after_tables, outside_project, the first added key goes to m_cycles and the second
    // to m_outside.
    std::size_t added = 0;
    for (KeyPlace place : keys) {
        if (place != KeyPlace::in_table)
            (place == KeyPlace::after_tables ? m_cycles : m_outside) += pieces.added_keys[added++];
    }
    // Each section's heading comes with its first statement.
    const auto put = [](bool& any, std::string_view heading, const std::string& statements,
                        const auto& append) {
        if (statements.empty())
            return;
        // The flag lives as long as the script, so a heading is written once, and not at all when
        // no table has such a statement.
        if (!any)
            append(heading);
        any = true;
        append(statements);
    };
    put(m_any_table, "\n", pieces.create_table, m_out);
    put(m_any_comment, m_comments_heading, pieces.comments,
        [this](std::string_view text) { m_comments.append(text); });
    put(m_any_index, "\n", pieces.indexes,
        [this](std::string_view text) { m_indexes.append(text); });
}

void InstallScript::finish() {
    if (!m_cycles.empty()) {
        m_out(after_blank_line(k_cycles_heading));
        m_out(m_cycles);
    }
    // No heading is written here: add() already put it into the deferred text ahead of the first
    // statement.
    m_comments.drain(m_out);
    m_indexes.drain(m_out);
    if (!m_outside.empty()) {
        m_out(after_blank_line(k_outside_project_heading));
        m_out(m_outside);
    }
}

}  // namespace morvane::schema

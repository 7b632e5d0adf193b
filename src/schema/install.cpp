/*
 * Writes an install script table by table and records at which bytes each table's statements lie.
 * CREATE TABLE goes out at once; the other pieces are set aside and follow in finish(), section by
 * section. Their spans are first counted within their section and then shifted by where it starts,
 * so every byte handed to the sink must be counted in m_written.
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

// The sink gets the header during construction. `order` is read only here, but `comments` and
// `indexes` are kept as references and must live until finish() is done.
InstallScript::InstallScript(std::string_view project, std::string_view dialect,
                             const CreationOrder& order, std::string comments_preamble, Sink out,
                             Deferred& comments, Deferred& indexes)
    : m_out(std::move(out)),
      m_comments(comments),
      m_indexes(indexes),
      m_comments_heading(after_blank_line(comments_preamble)) {
    emit("-- Install script of the project \"" + text::one_line(project) + "\" for " +
         std::string(dialect) + ", written by morvane. Run it on an empty schema.\n" +
         "-- Tables: " + std::to_string(order.tables.size()) +
         ". Foreign keys added after the tables to close cycles: " +
         std::to_string(order.after_tables) + ". Foreign keys to tables outside the project: " +
         std::to_string(order.outside_project) + ".\n");
}

void InstallScript::emit(std::string_view text) {
    m_out(text);
    m_written += text.size();
}

void InstallScript::add(const std::vector<KeyPlace>& keys, TablePieces pieces) {
    const auto left_out = static_cast<std::size_t>(std::count_if(
        keys.begin(), keys.end(), [](KeyPlace p) { return p != KeyPlace::in_table; }));
    // This also keeps the index `added` below within added_keys.
    if (pieces.added_keys.size() != left_out)
        throw Error("the statements of a table do not match its foreign keys");
    std::string cycles;
    std::string outside;
    std::size_t added = 0;
    // For places in_table, after_tables, outside_project, after_tables and added keys A, B, C,
    // `cycles` becomes A and C, and `outside` becomes B.
    for (KeyPlace place : keys) {
        if (place != KeyPlace::in_table)
            (place == KeyPlace::after_tables ? cycles : outside) += pieces.added_keys[added++];
    }
    // The views end with this call, so a sink that needs the text later must copy it.
    add(PieceTexts{pieces.create_table, cycles, pieces.comments, pieces.indexes, outside});
}

void InstallScript::add(const PieceTexts& pieces) {
    PieceSpans& spans = m_spans.emplace_back();
    spans.cycle_keys = {m_cycles.size(), pieces.cycle_keys.size()};
    m_cycles += pieces.cycle_keys;
    spans.outside_keys = {m_outside.size(), pieces.outside_keys.size()};
    m_outside += pieces.outside_keys;
    // Each section's heading comes with its first statement.
    const auto put = [](bool& any, std::string_view heading, std::string_view statements,
                        std::uint64_t& written, PieceSpans::Span& span, const auto& append) {
        if (statements.empty())
            return;
        if (!any) {
            append(heading);
            written += heading.size();
        }
        any = true;
        // Taken after the heading is counted: with 200 bytes written and a heading of one byte,
        // the span starts at 201.
        span = {written, statements.size()};
        append(statements);
        written += statements.size();
    };
    // put does the counting here, so the lambda calls m_out and not emit, and the total is stored
    // back afterwards.
    std::uint64_t table_written = m_written;
    put(m_any_table, "\n", pieces.create_table, table_written, spans.create_table,
        [this](std::string_view text) { m_out(text); });
    m_written = table_written;
    put(m_any_comment, m_comments_heading, pieces.comments, m_deferred[0], spans.comments,
        [this](std::string_view text) { m_comments.append(text); });
    put(m_any_index, "\n", pieces.indexes, m_deferred[1], spans.indexes,
        [this](std::string_view text) { m_indexes.append(text); });
}

void InstallScript::finish() {
    const auto place = [this](PieceSpans::Span PieceSpans::*span, std::uint64_t start) {
        for (PieceSpans& s : m_spans) {
            // Spans of size 0 stand for missing pieces and are not moved.
            if ((s.*span).size != 0)
                (s.*span).offset += start;
        }
    };
    if (!m_cycles.empty()) {
        // The offsets of these keys leave out the heading, so it must be written before they are
        // shifted.
        emit(after_blank_line(k_cycles_heading));
        place(&PieceSpans::cycle_keys, m_written);
        emit(m_cycles);
    }
    const Sink counted = [this](std::string_view text) { emit(text); };
    // Here the heading lies inside the deferred text and is already counted. The shift must come
    // before drain, which moves m_written: at 5000, offset 20 becomes 5020.
    place(&PieceSpans::comments, m_written);
    m_comments.drain(counted);
    place(&PieceSpans::indexes, m_written);
    m_indexes.drain(counted);
    if (!m_outside.empty()) {
        emit(after_blank_line(k_outside_project_heading));
        place(&PieceSpans::outside_keys, m_written);
        emit(m_outside);
    }
}

}  // namespace morvane::schema

#include "schema/install.hpp"

#include <algorithm>

#include "error.hpp"
#include "text/utf8.hpp"

namespace morvane::schema {

namespace {

// `s` as text that stays on one comment line: line ends and other control characters, Unicode's
// line and paragraph separators and malformed UTF-8 become U+FFFD.
std::string one_line(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        char32_t c = text::next_code_point(s, pos);
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
            c = 0xfffd;
        text::append_utf8(out, c);
    }
    return out;
}

constexpr std::string_view k_cycles_heading =
    "-- Foreign keys that close a cycle of references, added once every table exists.\n";
constexpr std::string_view k_outside_heading =
    "-- Foreign keys to tables that are not in this project: they fail unless those tables "
    "exist.\n";

void add_section(std::string& script, std::string_view heading, const std::string& statements) {
    if (statements.empty())
        return;
    script += '\n';
    script += heading;
    script += statements;
}

}  // namespace

std::string install_script(std::string_view project, std::string_view dialect,
                           const CreationOrder& order, StatementSource& source) {
    std::string script = "-- Install script of the project \"" + one_line(project) + "\" for " +
                         std::string(dialect) +
                         ", written by morvane. Run it on an empty schema.\n";
    script +=
        "-- Tables: " + std::to_string(order.tables.size()) +
        ". Foreign keys added after the tables to close cycles: " +
        std::to_string(order.after_tables) +
        ". Foreign keys to tables outside the project: " + std::to_string(order.outside_project) +
        ".\n";

    // The pieces wait apart until the size of the whole is known, then go into a script of that
    // size, each freed once copied: a large project's script is tens of megabytes, and growing it
    // piece by piece would hold up to three times that at once.
    std::vector<TablePieces> tables;
    tables.reserve(order.tables.size());
    std::string cycles, outside;
    for (std::size_t t : order.tables) {
        const std::vector<KeyPlace>& keys = order.keys[t];
        TablePieces pieces = source.table(t, keys);
        const auto left_out = static_cast<std::size_t>(std::count_if(
            keys.begin(), keys.end(), [](KeyPlace p) { return p != KeyPlace::in_table; }));
        if (pieces.added_keys.size() != left_out)
            throw Error("the statements of a table do not match its foreign keys");
        std::size_t added = 0;
        for (KeyPlace place : keys) {
            if (place != KeyPlace::in_table)
                (place == KeyPlace::after_tables ? cycles : outside) += pieces.added_keys[added++];
        }
        pieces.added_keys.clear();
        for (std::string* part : {&pieces.create_table, &pieces.comments, &pieces.indexes})
            part->shrink_to_fit();
        tables.push_back(std::move(pieces));
    }
    const std::string preamble = source.comments_preamble();
    const auto size_of = [&](std::string TablePieces::*part) {
        std::size_t size = 0;
        for (const TablePieces& p : tables)
            size += (p.*part).size();
        return size;
    };
    const std::size_t creates = size_of(&TablePieces::create_table);
    const std::size_t comments = size_of(&TablePieces::comments);
    const std::size_t indexes = size_of(&TablePieces::indexes);
    script.reserve(script.size() + creates + cycles.size() + preamble.size() + comments + indexes +
                   outside.size() + 256);
    const auto add_tables = [&](std::string_view heading, std::string TablePieces::*part,
                                std::size_t size) {
        if (size == 0)
            return;
        script += '\n';
        script += heading;
        for (TablePieces& p : tables) {
            script += p.*part;
            std::string().swap(p.*part);
        }
    };
    add_tables("", &TablePieces::create_table, creates);
    add_section(script, k_cycles_heading, cycles);
    add_tables(preamble, &TablePieces::comments, comments);
    add_tables("", &TablePieces::indexes, indexes);
    add_section(script, k_outside_heading, outside);
    return script;
}

}  // namespace morvane::schema

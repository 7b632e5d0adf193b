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

    // CREATE TABLE goes straight into the script, the bulk of it; the later sections wait apart.
    std::string cycles, comments, indexes, outside;
    if (!order.tables.empty())
        script += '\n';
    for (std::size_t t : order.tables) {
        const std::vector<KeyPlace>& keys = order.keys[t];
        TablePieces pieces = source.table(t, keys);
        const auto left_out = static_cast<std::size_t>(std::count_if(
            keys.begin(), keys.end(), [](KeyPlace p) { return p != KeyPlace::in_table; }));
        if (pieces.added_keys.size() != left_out)
            throw Error("the statements of a table do not match its foreign keys");
        script += pieces.create_table;
        comments += pieces.comments;
        indexes += pieces.indexes;
        std::size_t added = 0;
        for (KeyPlace place : keys) {
            if (place != KeyPlace::in_table)
                (place == KeyPlace::after_tables ? cycles : outside) += pieces.added_keys[added++];
        }
    }
    add_section(script,
                "-- Foreign keys that close a cycle of references, added once every table "
                "exists.\n",
                cycles);
    add_section(script, source.comments_preamble(), comments);
    add_section(script, "", indexes);
    add_section(script,
                "-- Foreign keys to tables that are not in this project: they fail unless those "
                "tables exist.\n",
                outside);
    return script;
}

}  // namespace morvane::schema

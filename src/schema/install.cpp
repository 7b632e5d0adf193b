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

std::vector<std::string> install_script(std::string_view project, std::string_view dialect,
                                        const CreationOrder& order, StatementSource& source) {
    std::vector<std::string> script;
    script.push_back("-- Install script of the project \"" + text::one_line(project) + "\" for " +
                     std::string(dialect) + ", written by morvane. Run it on an empty schema.\n" +
                     "-- Tables: " + std::to_string(order.tables.size()) +
                     ". Foreign keys added after the tables to close cycles: " +
                     std::to_string(order.after_tables) +
                     ". Foreign keys to tables outside the project: " +
                     std::to_string(order.outside_project) + ".\n");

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
        // Statements are built by appending, which leaves room to spare: at a large project's
        // scale that room would be close to half the script again.
        for (std::string* part : {&pieces.create_table, &pieces.comments, &pieces.indexes})
            part->shrink_to_fit();
        tables.push_back(std::move(pieces));
    }

    // Sections are parted by a blank line, and left out when they hold no statement.
    const auto add = [&](std::string_view heading, std::string statements) {
        if (statements.empty())
            return;
        script.push_back(after_blank_line(heading));
        script.push_back(std::move(statements));
    };
    const auto add_tables = [&](std::string_view heading, std::string TablePieces::*part) {
        const bool any = std::any_of(tables.begin(), tables.end(),
                                     [&](const TablePieces& p) { return !(p.*part).empty(); });
        if (!any)
            return;
        script.push_back(after_blank_line(heading));
        for (TablePieces& p : tables) {
            if (!(p.*part).empty())
                script.push_back(std::move(p.*part));
        }
    };
    add_tables("", &TablePieces::create_table);
    add(k_cycles_heading, std::move(cycles));
    add_tables(source.comments_preamble(), &TablePieces::comments);
    add_tables("", &TablePieces::indexes);
    add(k_outside_project_heading, std::move(outside));
    return script;
}

}  // namespace morvane::schema

/*
 * Turns a generator's description of a table into what a whole-schema script needs: first a node
 * by which tables are ordered, later the statements, with each foreign key routed by the place
 * that the ordering gave it. The same node comes back in the second step, to check that the table
 * still matches.
 */
#include "schema/table.hpp"

#include "error.hpp"

namespace morvane::schema {

TableNode table_node(std::string_view table,
                     std::span<const generators::ForeignKeyInfo> foreign_keys) {
    TableNode node{std::string(table), {}};
    node.references.reserve(foreign_keys.size());
    for (const generators::ForeignKeyInfo& k : foreign_keys)
        node.references.push_back(k.reference_table);
    return node;
}

TablePieces table_pieces(const generators::Statements& statements,
                         const generators::TableInfo& table, const TableNode& node,
                         const std::vector<KeyPlace>& keys) {
    // `keys` is indexed like the references of `node`, so an equal name and equal references in
    // the same order are what make `table.foreign_keys[k]` the key that `keys[k]` was decided for.
    if (table_node(table.table_name, table.foreign_keys) != node)
        throw Error("the model changed while the build ran; build again");
    TablePieces pieces;
    std::vector<generators::ForeignKeyInfo> in_table;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == KeyPlace::in_table) {
            in_table.push_back(table.foreign_keys[k]);
        } else {
            // Keys marked after_tables and outside_project both land here, in key order.
            pieces.added_keys.push_back(
                statements.add_foreign_key_statement(table, table.foreign_keys[k]));
        }
    }
    pieces.create_table = statements.create_table_statement(table, in_table);
    pieces.comments = statements.comment_statements(table);
    pieces.indexes = statements.index_statements(table);
    return pieces;
}

}  // namespace morvane::schema

/*
 * Links the generators to the install script in two steps: table_node reduces a table to what the
 * ordering needs, and table_pieces later generates the table again and writes its statements by
 * the places found.
 */
#include "schema/generated.hpp"

#include "error.hpp"

namespace morvane::schema {

TableNode table_node(const generators::TableInfo& table) {
    TableNode node{table.table_name, {}};
    node.references.reserve(table.foreign_keys.size());
    for (const generators::ForeignKeyInfo& k : table.foreign_keys)
        node.references.push_back(k.reference_table);
    return node;
}

TablePieces table_pieces(const generators::BaseGenerator& generator,
                         const parser::LogicalModel& model, const TableNode& node,
                         const std::vector<KeyPlace>& keys) {
    const generators::TableInfo table = generator.get_table(model);
    // The places in `keys` go by the index of the foreign key, so a table whose references differ
    // from `node` would have its keys put in the wrong sections, or read past their end.
    if (table_node(table) != node)
        throw Error("the model changed while the build ran; build again");
    TablePieces pieces;
    std::vector<generators::ForeignKeyInfo> in_table;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == KeyPlace::in_table) {
            in_table.push_back(table.foreign_keys[k]);
        } else {
            pieces.added_keys.push_back(
                generator.add_foreign_key_statement(table, table.foreign_keys[k]));
        }
    }
    pieces.create_table = generator.create_table_statement(table, in_table);
    pieces.comments = generator.comment_statements(table);
    pieces.indexes = generator.index_statements(table);
    return pieces;
}

}  // namespace morvane::schema

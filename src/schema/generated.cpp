#include "schema/generated.hpp"

#include <string_view>

#include "error.hpp"

namespace morvane::schema {

namespace {

std::string foreign_key_clause(const generators::ForeignKeyInfo& k) {
    return "CONSTRAINT " + k.name + " FOREIGN KEY (" + k.column + ") REFERENCES " +
           k.reference_table + "(" + k.reference_column + ")";
}

}  // namespace

TableNode table_node(const generators::TableInfo& table) {
    TableNode node{table.table_name, {}};
    node.references.reserve(table.foreign_keys.size());
    for (const generators::ForeignKeyInfo& k : table.foreign_keys)
        node.references.push_back(k.reference_table);
    return node;
}

GeneratorStatements::GeneratorStatements(const generators::BaseGenerator& generator,
                                         const std::vector<TableNode>& tables,
                                         const std::vector<std::string>& sources, Load load)
    : m_generator(generator), m_tables(tables), m_sources(sources), m_load(std::move(load)) {}

// The per-entity script is cut into its statements: CREATE TABLE up to the first line ");", the
// index statements as its last lines (one per foreign key), the comments between. The foreign
// keys are the last lines of the table's body, so the ones that go elsewhere are cut from there.
TablePieces GeneratorStatements::table(std::size_t position, const std::vector<KeyPlace>& keys) {
    const parser::LogicalModel model = m_load(position);
    const generators::TableInfo info = m_generator.get_table(model);
    if (table_node(info) != m_tables.at(position))
        throw Error(m_sources.at(position) +
                    ": the model changed while the build ran; build again");
    const std::string script = m_generator.script(model);
    const std::string head = "CREATE TABLE " + info.table_name + " (\n";

    std::string key_lines, index_lines;
    for (std::size_t k = 0; k < info.foreign_keys.size(); ++k) {
        key_lines += (k == 0 ? "    " : ",\n    ") + foreign_key_clause(info.foreign_keys[k]);
        const generators::IndexInfo& i = info.indexes[k];
        index_lines += "CREATE INDEX " + i.name + " ON " + i.table + "(" + i.column + ");\n";
    }
    const std::size_t close = script.find("\n);\n", head.size() - 1);
    const std::size_t create_end = close + 4;
    const std::string_view create = std::string_view(script).substr(0, create_end);
    const std::string key_tail = key_lines + (key_lines.empty() ? "" : "\n") + ");\n";
    if (!script.starts_with(head) || close == std::string::npos || !create.ends_with(key_tail) ||
        script.size() < create_end + index_lines.size() || !script.ends_with(index_lines)) {
        throw Error(m_sources[position] + ": the statements of the table " + info.table_name +
                    " cannot be told apart; rename what holds a line break");
    }

    TablePieces pieces;
    // What precedes the keys: the head alone, or the head and the lines of the columns and the
    // primary key with the comma that parts them from the first key.
    std::string_view before_keys = create.substr(0, create.size() - key_tail.size());
    std::string body(before_keys.substr(head.size()));
    if (!info.foreign_keys.empty() && body.ends_with(",\n"))
        body.resize(body.size() - 2);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == KeyPlace::in_table) {
            body += (body.empty() ? "    " : ",\n    ") + foreign_key_clause(info.foreign_keys[k]);
        } else {
            pieces.added_keys.push_back("ALTER TABLE " + info.table_name + " ADD " +
                                        foreign_key_clause(info.foreign_keys[k]) + ";\n");
        }
    }
    if (!body.empty() && !body.ends_with('\n'))
        body += '\n';
    pieces.create_table = head + body + ");\n";
    pieces.comments = script.substr(create_end, script.size() - create_end - index_lines.size());
    pieces.indexes = std::move(index_lines);
    return pieces;
}

std::string GeneratorStatements::comments_preamble() const {
    return "";
}

}  // namespace morvane::schema

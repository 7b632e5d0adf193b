#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "generators/base.hpp"
#include "parser/model.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"

namespace morvane::schema {

// The node of a table for creation_order: its name and the table of each foreign key.
TableNode table_node(const generators::TableInfo& table);

// The statements of the table of `model` as `generator` writes them into the per-entity scripts,
// with its foreign keys placed where `keys` says. Throws Error "the model changed while the build
// ran; build again" when its table is not `node`, the one the creation order was made from.
TablePieces table_pieces(const generators::BaseGenerator& generator,
                         const parser::LogicalModel& model, const TableNode& node,
                         const std::vector<KeyPlace>& keys);

// The statements of each table exactly as `generator` writes them into the per-entity scripts.
// The model of a table is asked of `load` when the install script reaches it, so that no more
// than one model is held at a time.
class GeneratorStatements final : public StatementSource {
  public:
    using Load = std::function<parser::LogicalModel(std::size_t position)>;

    // `tables` are the nodes that the creation order was made from and `sources` the model files
    // they came from, by position; a model that `load` gives with another node (its file changed
    // since) fails with Error naming its source.
    GeneratorStatements(const generators::BaseGenerator& generator,
                        const std::vector<TableNode>& tables,
                        const std::vector<std::string>& sources, Load load);

    TablePieces table(std::size_t position, const std::vector<KeyPlace>& keys) override;
    std::string comments_preamble() const override;

  private:
    const generators::BaseGenerator& m_generator;
    const std::vector<TableNode>& m_tables;
    const std::vector<std::string>& m_sources;
    Load m_load;
};

}  // namespace morvane::schema

#pragma once

#include <cstddef>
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

}  // namespace morvane::schema

#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "generators/statements.hpp"
#include "generators/table.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"

namespace morvane::schema {

// What one table brings to the scripts of a whole schema: its node in the creation order and its
// pieces of an install script.

// The node of a table for creation_order: its name `table` and the table of each of its
// `foreign_keys`.
TableNode table_node(std::string_view table,
                     std::span<const generators::ForeignKeyInfo> foreign_keys);

// The statements of `table` as `statements` writes them into the per-entity scripts, with its
// foreign keys placed where `keys` says. Throws Error "the model changed while the build ran;
// build again" when the table is not `node`, the one the creation order was made from.
TablePieces table_pieces(const generators::Statements& statements,
                         const generators::TableInfo& table, const TableNode& node,
                         const std::vector<KeyPlace>& keys);

}  // namespace morvane::schema

#pragma once

#include <string>

#include "generators/dialect.hpp"
#include "generators/naming.hpp"
#include "generators/statements.hpp"
#include "parser/model.hpp"

namespace morvane::testing {

// The table of `model` in `dialect` as build makes it: named by `naming`, then typed and indexed
// by the dialect.
inline generators::TableInfo table_of(const generators::Dialect& dialect,
                                      const parser::LogicalModel& model,
                                      const generators::Naming& naming = generators::Naming()) {
    return generators::Statements(dialect).table(model, naming.names(model));
}

// The script of `model` alone in `dialect`, as build writes it for the entity.
inline std::string script_of(const generators::Dialect& dialect, const parser::LogicalModel& model,
                             const generators::Naming& naming = generators::Naming()) {
    return generators::Statements(dialect).script(table_of(dialect, model, naming));
}

}  // namespace morvane::testing

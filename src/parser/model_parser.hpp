#pragma once

#include <string_view>

#include "parser/model.hpp"

namespace morvane::parser {

// Reads the text of one model file. Stateless: one instance serves any number of texts.
class ModelParser {
public:
    // Throws Error with the YAML loader's message, or with exactly "Model must include a non-empty
    // 'entity' field", "Each attribute must be a mapping" or "Each relationship must be a
    // mapping".
    LogicalModel parse_text(std::string_view text) const;
};

}  // namespace morvane::parser

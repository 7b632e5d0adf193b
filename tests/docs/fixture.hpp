#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docs/page.hpp"
#include "generators/registry.hpp"
#include "parser/model_parser.hpp"

namespace morvane::docs {

inline ModelEntry model(std::string_view text, std::string source = "models/m.yaml") {
    return {std::move(source), parser::parse_text(text)};
}

// The profiles of `keys`, in order, as a loaded project selects them.
inline std::vector<const generators::Dialect*> dialects(
    std::initializer_list<std::string_view> keys) {
    std::vector<const generators::Dialect*> selected;
    for (std::string_view key : keys)
        selected.push_back(generators::find_dialect(key));
    return selected;
}

}  // namespace morvane::docs

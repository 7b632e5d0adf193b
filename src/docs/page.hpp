#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/model.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::docs {

struct ModelEntry {
    std::string source;  // the model file as listed, for messages
    parser::LogicalModel model;
};

struct PageInput {
    text::OrderedMap abbreviations;
    text::OrderedMap glossary;
    yaml::Value naming;
    yaml::Value selected_dialects;
    std::vector<ModelEntry> models;  // in model order
};

// Reads a script that `build` wrote, by its path relative to the project's target folder
// ("postgres/customer.sql"); nullopt when no file exists there. May throw Error.
using ScriptReader = std::function<std::optional<std::string>(const std::string& relative_path)>;

// The whole documentation page. Touches no disk except through `read_script`.
std::string render_page(const PageInput& input, const ScriptReader& read_script);

// Replaces & < > " ' by their entities.
std::string escape_html(std::string_view text);

}  // namespace morvane::docs

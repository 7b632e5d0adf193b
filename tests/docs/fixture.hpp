/*
 * Short builders that let tests write models as YAML text and dialect selections as plain lists.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "docs/page.hpp"
#include "parser/model_parser.hpp"

namespace morvane::docs {

inline ModelEntry model(std::string_view text, std::string source = "models/m.yaml") {
    return {std::move(source), parser::parse_text(text)};
}

// An empty list gives an empty sequence, which is how tests state that no dialect is selected.
inline yaml::Value dialects(std::initializer_list<std::string_view> keys) {
    yaml::Sequence items;
    for (std::string_view key : keys)
        items.push_back(yaml::Value::make_text(std::string(key)));
    return yaml::Value::make_sequence(std::move(items));
}

}  // namespace morvane::docs

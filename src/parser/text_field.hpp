#pragma once

#include <cstddef>
#include <string_view>

#include "yaml/value.hpp"

namespace morvane::parser {

enum class Null { allowed, refused };

// Throws Error such as "attribute 2: 'name' is the number 2024, not text; quote it in the model
// file" (for a null: "...; give it a value in the model file"). `what` is "attribute" or
// "relationship" with the 0-based `index`, or empty for the entity itself.
[[noreturn]] void fail_not_text(const yaml::Value& value, std::string_view what, std::size_t index,
                                std::string_view field);

// For the model fields that scripts and the page use as text: fails unless `value` is text, or
// null where that is allowed. Inline, since it runs for every field of every model.
inline void require_text(const yaml::Value& value, Null null, std::string_view what,
                         std::size_t index, std::string_view field) {
    if (!value.is_text() && !(null == Null::allowed && value.is_null()))
        fail_not_text(value, what, index, field);
}

}  // namespace morvane::parser

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generators/dialect.hpp"
#include "yaml/value.hpp"

namespace morvane::generators {

// Where a value of the model stands in a script.
enum class ValueUse {
    default_value,  // DEFAULT ...: the keywords current_date and current_timestamp are read too
    allowed_value,  // CHECK (c IN (...))
};

// A value of the model written as a literal, or why it cannot be.
struct Literal {
    std::string text;     // the literal; empty when it cannot be written
    std::string problem;  // why not, for the check: "the text ... is 300 characters long, ..."
};

// The literal of `value` for a column of the type `physical` in `dialect`, typed by what that
// physical type holds: text through the dialect's string literal (the one descriptions take), as
// many characters as its length allows; a truth value as the dialect's boolean type holds it (TRUE
// and FALSE, or 1 and 0 for a BIT or a number of one digit); a whole or decimal number in decimal
// digits, as many as the precision allows; a date or a moment (a YAML date, or for a default the
// keywords current_date and current_timestamp) in the dialect's literal form. A type that the
// dialect's types do not tell apart takes the value as text, but not those keywords.
Literal column_literal(const Dialect& dialect, std::string_view physical, const yaml::Value& value,
                       ValueUse use);

// The string literal of `text` in the dialect's form, as descriptions are written.
std::string string_literal(const Dialect& dialect, std::string_view text);

}  // namespace morvane::generators

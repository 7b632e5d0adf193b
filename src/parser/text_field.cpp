#include "parser/text_field.hpp"

#include <string>

#include "error.hpp"

namespace morvane::parser {

void fail_not_text(const yaml::Value& value, std::string_view what, std::size_t index,
                   std::string_view field) {
    std::string message;
    if (!what.empty()) {
        message += what;
        message += ' ';
        message += std::to_string(index + 1);
        message += ": ";
    }
    message += '\'';
    message += field;
    message += "' is ";
    message += yaml::describe(value);
    // Quoting turns a number, a date or a boolean written "no" into text; an empty value needs one.
    message += value.is_null() ? ", not text; give it a value in the model file"
                               : ", not text; quote it in the model file";
    throw Error(message);
}

}  // namespace morvane::parser

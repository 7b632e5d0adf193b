#include "text/unicode.hpp"

#include "error.hpp"

namespace morvane::text {

std::string to_upper(std::string_view) { throw Error("to_upper is not implemented yet"); }
std::string to_lower(std::string_view) { throw Error("to_lower is not implemented yet"); }
bool is_uppercase(char32_t) { throw Error("is_uppercase is not implemented yet"); }
bool is_lowercase(char32_t) { throw Error("is_lowercase is not implemented yet"); }
bool is_white_space(char32_t) { throw Error("is_white_space is not implemented yet"); }
bool is_blank(std::string_view) { throw Error("is_blank is not implemented yet"); }

}  // namespace morvane::text

#include "parser/model_parser.hpp"

#include "error.hpp"

namespace morvane::parser {

LogicalModel ModelParser::parse_text(std::string_view) const {
    throw Error("parse_text is not implemented yet");
}

}  // namespace morvane::parser

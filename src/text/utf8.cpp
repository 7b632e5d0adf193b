#include "text/utf8.hpp"

#include "error.hpp"

namespace morvane::text {

void check_utf8(std::string_view, std::string_view) { throw Error("check_utf8 is not implemented yet"); }
std::u32string decode_utf8(std::string_view) { throw Error("decode_utf8 is not implemented yet"); }
void append_utf8(std::string&, char32_t) { throw Error("append_utf8 is not implemented yet"); }
std::string encode_utf8(std::u32string_view) { throw Error("encode_utf8 is not implemented yet"); }

}  // namespace morvane::text

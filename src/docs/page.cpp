#include "docs/page.hpp"

#include "error.hpp"

namespace morvane::docs {

std::string render_page(const PageInput&, const ScriptReader&) {
    throw Error("render_page is not implemented yet");
}
std::string escape_html(std::string_view) { throw Error("escape_html is not implemented yet"); }

}  // namespace morvane::docs

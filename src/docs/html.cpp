#include "docs/html.hpp"

namespace morvane::docs {

namespace {

enum class CarriageReturn { keep, reference };

void append_escaped(std::string& out, std::string_view text, CarriageReturn cr) {
    std::size_t plain = 0;  // start of the run of characters not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\'':
                entity = "&#x27;";
                break;
            case '\r':
                if (cr == CarriageReturn::reference)
                    entity = "&#13;";
                break;
            default:
                break;
        }
        if (entity.empty())
            continue;
        out.append(text, plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(text, plain, text.size() - plain);
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, CarriageReturn::keep);
    return out;
}

void append_html(std::string& out, std::string_view text) {
    append_escaped(out, text, CarriageReturn::keep);
}

void append_cell(std::string& out, std::string_view text) {
    out += "<td>";
    append_escaped(out, text, CarriageReturn::keep);
    out += "</td>";
}

std::string script_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // U+2028 and U+2029 end a line in older script engines.
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

void append_id_attribute(std::string& out, std::string_view id) {
    append_escaped(out, id, CarriageReturn::reference);
}

void append_show_content(std::string& out, std::string_view id) {
    // The quotes around the string are the page's own; only what stands between them is escaped.
    const std::string string = script_string(id);
    out += "showContent('";
    append_escaped(out, std::string_view(string).substr(1, string.size() - 2),
                   CarriageReturn::keep);
    out += "')";
}

}  // namespace morvane::docs

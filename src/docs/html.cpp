#include "docs/html.hpp"

#include <array>

namespace morvane::docs {

namespace {

enum class CarriageReturn { keep, reference };

// Which bytes escaping replaces, for a scan that looks each byte up once: the runs between them are
// copied whole.
using Replaced = std::array<bool, 256>;

constexpr Replaced replaced_bytes(CarriageReturn cr) {
    Replaced replaced{};
    for (unsigned char c : {'&', '<', '>', '"', '\''})
        replaced[c] = true;
    replaced['\r'] = cr == CarriageReturn::reference;
    return replaced;
}

constexpr Replaced k_replaced_in_text = replaced_bytes(CarriageReturn::keep);
constexpr Replaced k_replaced_in_id = replaced_bytes(CarriageReturn::reference);

std::string_view entity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#x27;";
        default:
            return "&#13;";
    }
}

void append_escaped(std::string& out, std::string_view text, const Replaced& replaced) {
    std::size_t plain = 0;  // start of the run of characters not yet copied
    for (;;) {
        std::size_t i = plain;
        while (i < text.size() && !replaced[static_cast<unsigned char>(text[i])])
            ++i;
        out.append(text.data() + plain, i - plain);
        if (i == text.size())
            return;
        out.append(entity(text[i]));
        plain = i + 1;
    }
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    append_escaped(out, text, k_replaced_in_text);
    return out;
}

void append_html(std::string& out, std::string_view text) {
    append_escaped(out, text, k_replaced_in_text);
}

void append_cell(std::string& out, std::string_view text) {
    out += "<td>";
    append_escaped(out, text, k_replaced_in_text);
    out += "</td>";
}

std::string script_string(std::string_view text) {
    std::string out = "'";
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
    append_escaped(out, id, k_replaced_in_id);
}

void append_show_content(std::string& out, std::string_view id) {
    // The quotes around the string are the page's own; only what stands between them is escaped.
    const std::string string = script_string(id);
    out += "showContent('";
    append_escaped(out, std::string_view(string).substr(1, string.size() - 2), k_replaced_in_text);
    out += "')";
}

}  // namespace morvane::docs
